// The window is on the page before its program has started (the build wrote
// it there from what the program makes): the same elements the program then
// takes over, with the same places, names, order and focus; and nothing done
// to it before the start is lost or done wrong.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { PROGRAMS, clicks, control, focused, launch, listValue, serve, siteFolder, waitState } from '../lib/harness.mjs';

/** The window as the user and assistive technology meet it. */
function described(page) {
  return page.evaluate(() => {
    const window_ = document.getElementById('window');
    return {
      shown: window_.checkVisibility(),
      title: document.title,
      caption: document.getElementById('caption').textContent,
      size: [window_.offsetWidth, window_.offsetHeight],
      colour: getComputedStyle(document.getElementById('client')).backgroundColor,
      controls: [...document.querySelectorAll('#client > *')].map((e) => ({
        tag: e.localName,
        name: e.getAttribute('aria-label') ?? e.textContent,
        attributes: e.getAttributeNames().filter((n) => n !== 'data-made').sort()
          .map((n) => [n, e.getAttribute(n)]),
        value: e.value,
        place: [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight],
      })),
    };
  });
}

/** The load status of the buttons' face (a FontFace's: 'unloaded', 'loading', 'loaded'). */
function buttonsFace(page) {
  return page.evaluate(() => [...document.fonts].find((f) => f.family.replace(/"/g, '') === 'Liberation Sans Narrow').status);
}

export function suite(browserName) {
  describe(`the window before its program has started (${browserName})`, () => {
    const held = [];  // the program scripts' answers, held back until released
    let holding = false;
    const heldFaces = [];  // the same for the buttons' face
    let holdingFace = false;
    let server, browser;
    const release = () => { holding = false; for (const go of held.splice(0)) go(); };
    const releaseFace = () => { holdingFace = false; for (const go of heldFaces.splice(0)) go(); };
    before(async () => {
      const site = siteFolder();
      server = await serve(site, (req, res) => {
        if (req.url.endsWith('/sw.js')) return res.writeHead(404).end(), true;
        if (holdingFace && req.url.endsWith('/fonts/LiberationSansNarrow.woff2')) {
          heldFaces.push(() => forward(req, res, 'font/woff2'));
          return true;
        }
        if (!holding || !/\/(\w+)\/\1\.js$/.test(req.url)) return false;
        held.push(() => forward(req, res, 'text/javascript'));
        return true;
      });
      // A held request is answered from the site as any other, once released.
      const forward = async (req, res, type) => {
        const body = await (await fetch(`${server.origin}${req.url}`)).arrayBuffer();
        res.writeHead(200, { 'content-type': type, 'cache-control': 'no-cache' }).end(Buffer.from(body));
      };
      browser = await launch(browserName);
    });
    after(async () => {
      release();
      releaseFace();
      await browser?.close();
      await server?.close();
    });

    /** A page on program with its program's script held back, the window painted. */
    async function early(program) {
      holding = true;
      const page = await browser.newPage();
      page.setDefaultTimeout(15000);
      // Not to its load, which waits for the held script.
      await page.goto(`${server.origin}/${program}/index.html`, { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() => performance.getEntriesByName('fill-window-shown').length > 0, { polling: 20 });
      assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'loading');
      return page;
    }

    for (const program of PROGRAMS) {
      it(`${program}: is the program's own window, taken over as it stands, focus and all`, async () => {
        const page = await early(program);
        try {
          const first = await described(page);
          const firstFocus = await focused(page);
          assert.ok(first.shown);
          assert.ok(first.controls.length >= 2, 'the controls are there');
          await page.evaluate(() => { for (const e of document.querySelectorAll('#client > *')) e.fillPainted = true; });
          release();
          await waitState(page, 'running');
          assert.deepEqual(await described(page), first);
          assert.equal(await focused(page), firstFocus);
          assert.ok(await page.evaluate(() => [...document.querySelectorAll('#client > *')].every((e) => e.fillPainted)),
            'the same elements, not new ones');
          assert.equal(await page.$('#client [data-made]'), null);
        } finally {
          release();
          await page.close();
        }
      });
    }

    /** Runs `test` on a page on program whose buttons' face is held back until released. */
    async function withFaceHeld(program, test) {
      holdingFace = true;
      const page = await browser.newPage();
      page.setDefaultTimeout(15000);
      try {
        await page.goto(`${server.origin}/${program}/index.html`, { waitUntil: 'domcontentloaded' });
        await test(page);
      } finally {
        releaseFace();
        await page.close();
      }
    }

    it('is on screen, by its mark, only once the buttons are drawn in their face, and the program starts after', () =>
      withFaceHeld('symbolfill', async (page) => {
        const deadline = Date.now() + 15000;
        while (heldFaces.length === 0) {
          assert.ok(Date.now() < deadline, 'the face was asked for');
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        // Frames go by, the caption's face is in, the buttons' is not.
        const before = await page.evaluate(async () => {
          for (let i = 0; i < 3; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
          await document.fonts.load('11px "DejaVu Sans"', document.getElementById('caption').textContent);
          return { marked: performance.getEntriesByName('fill-window-shown').length,
            state: document.documentElement.dataset.state };
        });
        assert.deepEqual({ ...before, face: await buttonsFace(page) }, { marked: 0, state: 'loading', face: 'loading' });
        releaseFace();
        await page.waitForFunction(() => performance.getEntriesByName('fill-window-shown').length > 0, { polling: 20 });
        assert.equal(await buttonsFace(page), 'loaded');
        await waitState(page, 'running');
      }));

    it('comes on screen in a stand-in face, and the program starts, when the buttons\' face does not come', () =>
      withFaceHeld('randomfill', async (page) => {
        await page.waitForFunction(() => performance.getEntriesByName('fill-window-shown').length > 0, { polling: 50 });
        assert.ok(heldFaces.length > 0, 'the face was asked for, and is held');
        assert.equal(await buttonsFace(page), 'loading');
        assert.ok((await described(page)).shown);
        await waitState(page, 'running');
      }));

    it('runs a click made before the start once, when the program is ready, drops typing then, and keeps the focus where Tab put it', async () => {
      const page = await early('randomfill');
      try {
        await page.keyboard.type('early');
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), 'Заполнить');
        const button = await control(page, 'Заполнить');
        await button.click();
        await button.click();
        assert.equal(await listValue(page), '', 'nothing typed in before the start');
        release();
        await waitState(page, 'running');
        await page.waitForFunction(() => Number(document.documentElement.dataset.clicks) === 1, { polling: 20 });
        const lines = (await listValue(page)).split('\n').filter(Boolean);
        assert.ok(lines.length > 0, 'the click filled the list');
        assert.ok(!lines.some((l) => l.includes('early')));
        assert.equal(await clicks(page), 1, 'once');
        assert.equal(await focused(page), 'Заполнить');
      } finally {
        release();
        await page.close();
      }
    });
  });
}
