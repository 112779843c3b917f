// Each program's window as designed: the controls' places at 96 ppi, the
// window's colour and caption, the focus at start, the tab order, and the
// close button that ends the program.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { PROGRAMS, WINDOWS, control, fill, focused, listValue, openProgram, pixel, places, useBrowser,
  waitState } from '../lib/harness.mjs';

const inTabOrder = (design) => [...design.controls].sort((a, b) => a.tab - b.tab).map((c) => c.label);

export function suite(browserName) {
  const env = useBrowser(browserName);

  for (const program of PROGRAMS) {
    const design = WINDOWS[program];
    describe(`${program} (${browserName})`, () => {
      it('opens with each control at its design place, the list empty', async () => {
        const page = await openProgram(env, program);
        try {
          const expected = design.controls.map((c) => ({ label: c.label, place: c.place }));
          const got = await places(page);
          const order = Object.fromEntries(design.controls.map((c, i) => [c.label, i]));
          got.sort((a, b) => order[a.label] - order[b.label]);
          assert.deepEqual(got.map((c) => ({ label: c.label, place: c.place.map(Math.round) })), expected);
          // Whole CSS pixels: a fraction would blur the edges at every density.
          for (const c of got) assert.deepEqual(c.place, c.place.map(Math.round), c.label);
          assert.equal(await listValue(page), '');
        } finally {
          await page.close();
        }
      });

      it('keeps the design places in CSS px on screens of 1.5 and 2 device pixels a pixel', async () => {
        for (const scale of [1.5, 2]) {
          const page = await env.browser.newPage();
          try {
            await page.setViewport({ width: 800, height: 600, deviceScaleFactor: scale });
            await page.goto(`${env.origin}/${program}/index.html`);
            await waitState(page, 'running');
            assert.equal(await page.evaluate(() => devicePixelRatio), scale);
            const got = Object.fromEntries((await places(page)).map((c) => [c.label, c.place]));
            // The density scales CSS px; the layout in them stays the design's.
            for (const c of design.controls) assert.deepEqual(got[c.label].map(Math.round), c.place, `${c.label} at ${scale}`);
          } finally {
            await page.close();
          }
        }
      });

      it('fits the fill caption inside its button, in the narrow face, at 1, 1.5 and 2 device pixels a pixel', async () => {
        for (const scale of [1, 1.5, 2]) {
          const page = await env.browser.newPage();
          try {
            await page.setViewport({ width: 800, height: 600, deviceScaleFactor: scale });
            await page.goto(`${env.origin}/${program}/index.html`);
            await waitState(page, 'running');
            const got = await page.$eval('#client button', async (b) => {
              await document.fonts.load(getComputedStyle(b).font, b.textContent);
              const range = document.createRange();
              range.selectNodeContents(b);
              const text = range.getBoundingClientRect();
              const box = b.getBoundingClientRect();
              return { caption: b.textContent, left: text.left - box.left, right: box.right - text.right,
                narrow: document.fonts.check('11px "Liberation Sans Narrow"', b.textContent) };
            });
            assert.equal(got.caption, 'Заполнить');
            assert.ok(got.narrow, `the caption's face at ${scale}`);
            // Clear of the button's 2 px bevel by a pixel or more on each side.
            assert.ok(got.left >= 3 && got.right >= 3, `at ${scale}: ${got.left} px left, ${got.right} px right`);
          } finally {
            await page.close();
          }
        }
      });

      it('shows its caption on its title bar and as the page title, and its colour around the controls', async () => {
        const page = await openProgram(env, program);
        try {
          assert.equal(await page.$eval('#caption', (e) => e.textContent), design.caption);
          assert.equal(await page.title(), design.caption);
          const client = await page.$eval('#client', (e) => {
            const r = e.getBoundingClientRect();
            return [r.left + e.clientLeft, r.top + e.clientTop];
          });
          // Beside the list's top-left corner, as the desktop suites read it, and a client-area corner.
          const [lx, ly] = design.controls[0].place;
          assert.deepEqual(await pixel(page, client[0] + lx - 10, client[1] + ly + 10), design.colour);
          assert.deepEqual(await pixel(page, client[0] + 2, client[1] + 2), design.colour);
          // The list itself is white inside.
          const [, , w, h] = design.controls[0].place;
          assert.deepEqual(await pixel(page, client[0] + lx + w / 2, client[1] + ly + h / 2), [255, 255, 255]);
          // The window's outer size: client area plus the title bar and frame, near the design's.
          const outer = await page.$eval('#window', (e) => [e.offsetWidth, e.offsetHeight]);
          const clientSize = await page.$eval('#client', (e) => [e.clientWidth, e.clientHeight]);
          assert.ok(clientSize[0] <= design.outer[0] && clientSize[1] < design.outer[1], `client ${clientSize}`);
          assert.ok(outer[0] >= clientSize[0] && outer[1] > clientSize[1], `window ${outer}`);
          // The program's icon: a square picture of at least its 32 x 32 pixels.
          const icon = await page.$eval('link[rel~="icon"]', (l) => new Promise((resolve) => {
            const image = new Image();
            image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
            image.onerror = () => resolve(null);
            image.src = l.href;
          }));
          assert.ok(icon && icon[0] === icon[1] && icon[0] >= 32, `icon ${icon}`);
        } finally {
          await page.close();
        }
      });

      it('starts with the focus on the list; Tab and Shift+Tab follow the design order', async () => {
        const page = await openProgram(env, program);
        try {
          assert.equal(await focused(page), 'Список');
          const order = inTabOrder(design);
          const seen = [];
          for (let i = 1; i < order.length; ++i) {
            await page.keyboard.press('Tab');
            seen.push(await focused(page));
          }
          assert.deepEqual(seen, order.slice(1));
          // Back the same way.
          const back = [];
          for (let i = order.length - 2; i >= 0; --i) {
            await page.keyboard.down('Shift');
            await page.keyboard.press('Tab');
            await page.keyboard.up('Shift');
            back.push(await focused(page));
          }
          assert.deepEqual(back, order.slice(0, -1).reverse());
          // Onwards from the last control, the list comes round again before any control repeats.
          for (let i = 0; i < order.length - 1; ++i) await page.keyboard.press('Tab');
          const after = [];
          for (let i = 0; i < 6 && after.at(-1) !== 'Список'; ++i) {
            await page.keyboard.press('Tab');
            after.push(await focused(page));
          }
          assert.equal(after.at(-1), 'Список', `after the last control: ${after}`);
          assert.deepEqual(after.filter((l) => order.includes(l)), ['Список'], `after the last control: ${after}`);
          assert.equal(await listValue(page), '', 'Tab moves the focus, it types nothing');
        } finally {
          await page.close();
        }
      });

      it('ends at its close button, and starts again as new', async () => {
        const page = await openProgram(env, program);
        try {
          await page.keyboard.type('typed');
          if (program !== 'letterfill') await fill(page); // letterfill's click, with no file, is an error
          assert.equal(await page.$eval('#close', (b) => b.getAttribute('aria-label')), 'Закрыть');
          await page.click('#close');
          await waitState(page, 'ended');
          assert.equal(await page.$eval('#window', (w) => w.checkVisibility()), false, 'the window goes');
          const ended = await page.$eval('#ended', (e) => e.checkVisibility() && e.innerText);
          assert.match(ended, /Программа завершена\./);
          assert.equal(await page.$eval('#restart', (b) => b.checkVisibility() && b.textContent.trim()),
            'Запустить снова');
          // Nothing of the ended program answers the keyboard.
          await page.keyboard.press('Tab');
          assert.notEqual(await focused(page), 'Список');
          await page.click('#restart');
          await waitState(page, 'running');
          assert.equal(await page.$eval('#window', (w) => w.checkVisibility()), true);
          assert.equal(await page.$eval('#ended', (e) => e.checkVisibility()), false);
          assert.equal(await listValue(page), '', 'a new program: its list empty');
          assert.equal(await focused(page), 'Список');
          for (const c of design.controls.filter((c) => c.kind === 'field')) {
            assert.equal(await (await control(page, c.label)).evaluate((e) => e.value), '');
          }
          if (program !== 'letterfill') {
            await fill(page);
            assert.notEqual(await listValue(page), '', 'the new program fills');
          }
        } finally {
          await page.close();
        }
      });
    });
  }
}
