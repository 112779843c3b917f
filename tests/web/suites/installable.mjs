// Each program's page as an app: its manifest and icons, and its service
// worker, with which a page loaded once runs again with the network gone.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PROGRAMS, WINDOWS, fill, launch, listValue, serve, setField, waitState } from '../lib/harness.mjs';

const sources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../components/web/site');

/** The service worker's cache names of program, and what its page gets for file. */
const cached = (page, program, file) => page.evaluate(async (p, f) => ({
  caches: (await caches.keys()).filter((n) => n.startsWith(`${p}-`)),
  text: await (await fetch(f)).text(),
}), program, file);

/** What a click lists in each program, offline as online. */
async function clickWorks(page, program) {
  if (program === 'symbolfill') await setField(page, 'Символ 1', 'офлайн');
  await fill(page);
  const text = await listValue(page);
  if (program === 'symbolfill') assert.equal(text, 'офлайн\n\n\n\n\n');
  if (program === 'randomfill') assert.equal(text.split('\n').length, 11);
  if (program === 'letterfill') {
    assert.equal(await page.$eval('#error-message', (m) => m.textContent), 'File not found.');
    await page.keyboard.press('Enter');
  }
}

export function suite(browserName) {
  describe(`installable and offline (${browserName})`, () => {
    let server;
    let browser;
    before(async () => {
      // A server of this suite's own, which the offline case stops.
      server = await serve(path.resolve(process.env.FILL_WEB_SITE));
      browser = await launch(browserName);
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });

    it('each page has a manifest named by the caption, with icons of 192 and 512 px repeating the 32 px picture', async () => {
      const page = await browser.newPage();
      try {
        for (const program of PROGRAMS) {
          await page.goto(`${server.origin}/${program}/index.html`);
          await waitState(page, 'running');
          const found = await page.evaluate(async () => {
            const link = document.querySelector('link[rel="manifest"]');
            const manifest = await (await fetch(link.href)).json();
            const load = (src) => new Promise((resolve, reject) => {
              const image = new Image();
              image.onload = () => resolve(image);
              image.onerror = reject;
              image.src = new URL(src, link.href).href;
            });
            const pixels = (image) => {
              const canvas = document.createElement('canvas');
              canvas.width = image.naturalWidth;
              canvas.height = image.naturalHeight;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              return context.getImageData(0, 0, canvas.width, canvas.height).data;
            };
            const favicon = await load(document.querySelector('link[rel="icon"]').getAttribute('href'));
            const small = pixels(favicon);
            // Every pixel of each large icon is the small one's it repeats.
            const repeats = [];
            for (const icon of manifest.icons) {
              const image = await load(icon.src);
              const size = image.naturalWidth, factor = size / 32, big = pixels(image);
              let same = image.naturalHeight === size && Number.isInteger(factor);
              for (let y = 0; same && y < size; ++y) {
                for (let x = 0; same && x < size; ++x) {
                  const b = (y * size + x) * 4, s = (Math.floor(y / factor) * 32 + Math.floor(x / factor)) * 4;
                  for (let c = 0; c < 4; ++c) same = same && big[b + c] === small[s + c];
                }
              }
              repeats.push([icon.sizes, size, same]);
            }
            return { name: manifest.name, short: manifest.short_name, start: manifest.start_url,
              display: manifest.display, favicon: [favicon.naturalWidth, favicon.naturalHeight], repeats };
          });
          const caption = WINDOWS[program].caption;
          assert.deepEqual(found, { name: caption, short: caption, start: './', display: 'standalone',
            favicon: [32, 32], repeats: [['192x192', 192, true], ['512x512', 512, true]] }, program);
        }
      } finally {
        await page.close();
      }
    });

    if (browserName === 'chromium') {
      it('the browser finds each page installable', async () => {
        const page = await browser.newPage();
        try {
          const cdp = await page.createCDPSession();
          for (const program of PROGRAMS) {
            await page.goto(`${server.origin}/${program}/index.html`);
            await waitState(page, 'running');
            await page.evaluate(() => navigator.serviceWorker.ready);
            const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors, [], program);
          }
          await cdp.detach();
        } finally {
          await page.close();
        }
      });
    }

    it('a new build is a new worker: the next load gets the new files, and the old cache goes', async () => {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'fill-web-site-'));
      const own = await serve(copy);
      const page = await browser.newPage();
      try {
        fs.cpSync(path.resolve(process.env.FILL_WEB_SITE), copy, { recursive: true });
        await page.goto(`${own.origin}/symbolfill/index.html`);
        await waitState(page, 'running');
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
        const first = await cached(page, 'symbolfill', 'page.js');
        assert.equal(first.caches.length, 1);
        // The next build: one file changed, and the worker written again as the build writes it.
        fs.appendFileSync(path.join(copy, 'symbolfill', 'page.js'), '/* the next build */\n');
        execFileSync('cmake', [`-DFOLDER=${path.join(copy, 'symbolfill')}`, '-DPROGRAM=symbolfill',
          `-DTEMPLATE=${path.join(sources, 'sw.js.in')}`, '-P', path.join(sources, 'service_worker.cmake')]);
        await page.reload();
        await waitState(page, 'running');
        await page.waitForFunction((old) => caches.keys().then((names) => {
          const own = names.filter((n) => n.startsWith('symbolfill-'));
          return own.length === 1 && own[0] !== old;
        }), { polling: 100 }, first.caches[0]);
        await page.reload();
        await waitState(page, 'running');
        const next = await cached(page, 'symbolfill', 'page.js');
        assert.notEqual(next.caches[0], first.caches[0]);
        assert.ok(!first.text.includes('the next build'));
        assert.ok(next.text.endsWith('/* the next build */\n'));
      } finally {
        await page.close();
        await own.close();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    });

    it('a page loaded once runs again, and fills, once the server is gone', async () => {
      const pages = [];
      try {
        for (const program of PROGRAMS) {
          const page = await browser.newPage();
          pages.push([program, page]);
          await page.goto(`${server.origin}/${program}/index.html`);
          await waitState(page, 'running');
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
        }
        await server.close();
        server = null;
        for (const [program, page] of pages) {
          await page.bringToFront();  // a tab behind others draws no frame
          await page.reload();
          await waitState(page, 'running');
          assert.ok(await page.evaluate(() => document.fonts.check('11px "DejaVu Sans"')), program);
          await clickWorks(page, program);
        }
      } finally {
        for (const [, page] of pages) await page.close();
      }
    });
  });
}
