// A program that cannot start says so on its page, in Russian with English
// beside, and what to do: another browser, or a reload. The page never stays
// in its loading state. Each fault is made by the server (or the browser's own
// setting), as a user meets it.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { focused, launch, serve, siteFolder, waitState } from '../lib/harness.mjs';

const PROGRAM = 'symbolfill';
const WORDS = {
  browser: { ru: 'Этот браузер не может запустить программу', en: 'This browser cannot run the program', reload: false },
  incomplete: { ru: 'Перезагрузите страницу', en: 'The site is incomplete', reload: true },
};

// What the server does to a request of the program's folder, while the fault is on.
const FAULTS = [
  { what: 'its wasm missing', file: `${PROGRAM}.wasm`, answer: (res) => res.writeHead(404).end() },
  { what: 'its script missing', file: `${PROGRAM}.js`, answer: (res) => res.writeHead(404).end() },
  { what: 'its wasm given as a web page (the wrong type, not a module)', file: `${PROGRAM}.wasm`,
    answer: (res) => res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><p>Not here</p>') },
  // Offline before the worker is installed: the page came, its files do not.
  { what: 'the connection lost after the page came', file: `${PROGRAM}.wasm`, answer: (res) => res.socket.destroy() },
  { what: 'the connection lost before its script came', file: `${PROGRAM}.js`, answer: (res) => res.socket.destroy() },
  // The page's own script, which handles the cases above, is the one that failed: the page says it
  // all the same. `thrown`: what the page's scripts throw by the time the program's script has run
  // or failed, each of page.js itself: nothing from the program or its script's error handler.
  { what: 'the page script missing', file: 'page.js', answer: (res) => res.writeHead(404).end(), thrown: [] },
  { what: 'the page script given as a web page', file: 'page.js', thrown: [/'<'/],
    answer: (res) => res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><p>Not here</p>') },
  { what: 'the page script and the program\'s script missing', file: 'page.js', alongside: `${PROGRAM}.js`,
    answer: (res) => res.writeHead(404).end(), thrown: [] },
  { what: 'the page script throwing before it has set up', file: 'page.js', thrown: [/page script broken/],
    answer: (res) => res.writeHead(200, { 'content-type': 'text/javascript' })
      .end("'use strict';\nwindow.fillPage = {};\nthrow new Error('page script broken');\n") },
];

/** What the page shows: its state, and the failure's words and reload button if it shows them. */
function shownFailure(page) {
  return page.evaluate(() => {
    const box = document.getElementById('failed');
    const reload = document.getElementById('reload');
    return {
      state: document.documentElement.dataset.state,
      role: box.getAttribute('role'),
      shown: box.checkVisibility(),
      window: document.getElementById('window').checkVisibility(),
      ru: document.getElementById('failed-ru').innerText,
      en: document.getElementById('failed-en').innerText,
      enLang: document.getElementById('failed-en').lang,
      detail: document.getElementById('failed-detail').innerText,
      reload: reload.checkVisibility(),
    };
  });
}

function assertFailure(got, kind) {
  const words = WORDS[kind];
  assert.equal(got.state, 'failed');
  assert.equal(got.role, 'alert');
  assert.ok(got.shown, 'the failure is on screen');
  assert.ok(!got.window, 'no window to use');
  assert.ok(got.ru.includes(words.ru), got.ru);
  assert.ok(got.en.includes(words.en), got.en);
  assert.equal(got.enLang, 'en');
  assert.equal(got.reload, words.reload);
}

export function suite(browserName) {
  describe(`a program that cannot start (${browserName})`, () => {
    let fault = null;
    let server, browser;
    before(async () => {
      server = await serve(siteFolder(), (req, res) => {
        // No worker: each load fetches the files, as the first one does.
        if (req.url.endsWith('/sw.js')) return res.writeHead(404).end(), true;
        if (!fault || ![fault.file, fault.alongside].some((file) => file && req.url.endsWith(`/${PROGRAM}/${file}`)))
          return false;
        fault.answer(res);
        return true;
      });
      browser = await launch(browserName);
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });

    for (const f of FAULTS) {
      it(`says the site is incomplete with ${f.what}, and runs once reloaded without the fault`, async () => {
        const page = await browser.newPage();
        try {
          // Seen in the page from its start: what its scripts throw, and which scripts did not load.
          await page.evaluateOnNewDocument(() => {
            const seen = window.fillSeen = { thrown: [], notLoaded: [] };
            addEventListener('error', (e) => {
              if (e instanceof ErrorEvent) seen.thrown.push(e.message);
              else if (e.target?.localName === 'script') seen.notLoaded.push(e.target.getAttribute('src'));
            }, true);
          });
          fault = f;
          await page.goto(`${server.origin}/${PROGRAM}/index.html`);
          await waitState(page, 'failed');
          const got = await shownFailure(page);
          assertFailure(got, 'incomplete');
          assert.ok(got.detail.includes(f.file), got.detail);
          assert.equal(await focused(page), 'reload');
          if (f.thrown) {
            // The program's script has run (its runtime is on the page) or failed, and took nothing over.
            await page.waitForFunction((script) => typeof window.Module?.addRunDependency === 'function'
              || fillSeen.notLoaded.includes(script), { timeout: 15000, polling: 20 }, `${PROGRAM}.js`);
            assertFailure(await shownFailure(page), 'incomplete');
            const { thrown } = await page.evaluate(() => fillSeen);
            assert.equal(thrown.length, f.thrown.length, thrown.join('\n'));
            f.thrown.forEach((pattern, i) => assert.match(thrown[i], pattern));
          }
          fault = null;
          // The reload's page, not the failed one: a wait begun in that races its navigation.
          await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
          await waitState(page, 'running');
        } finally {
          fault = null;
          await page.close();
        }
      });
    }

    it('runs with its wasm given as another type, as the bytes are a module all the same', async () => {
      const page = await browser.newPage();
      try {
        const wasm = Buffer.from(await (await fetch(`${server.origin}/${PROGRAM}/${PROGRAM}.wasm`)).arrayBuffer());
        fault = { file: `${PROGRAM}.wasm`,
          answer: (res) => res.writeHead(200, { 'content-type': 'application/octet-stream' }).end(wasm) };
        await page.goto(`${server.origin}/${PROGRAM}/index.html`);
        await waitState(page, 'running');
        assert.ok(await page.$eval('#window', (w) => w.checkVisibility()));
      } finally {
        fault = null;
        await page.close();
      }
    });

    // Chromium without its JIT, as a locked-down browser runs, has no WebAssembly either.
    it('says this browser cannot run it where the browser has no WebAssembly', async () => {
      const off = await launch(browserName, browserName === 'chromium'
        ? { args: ['--js-flags=--jitless'] } : { prefs: { 'javascript.options.wasm': false } });
      try {
        const page = await off.newPage();
        await page.goto(`${server.origin}/${PROGRAM}/index.html`);
        assert.equal(await page.evaluate(() => typeof WebAssembly), 'undefined', 'the browser really lacks it');
        await waitState(page, 'failed');
        assertFailure(await shownFailure(page), 'browser');
      } finally {
        await off.close();
      }
    });
  });
}
