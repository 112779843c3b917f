// Takes docs/web-site.png (the site's first page) and docs/web-<program>.png
// (each program's page after a click) in headless Chromium, from a built site:
//   node tests/web/screenshots.mjs SITE
// scripts/web-screenshots.sh installs what it needs and runs it.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fill, giveFile, launch, serve, setField, waitState } from './lib/harness.mjs';

const docs = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../docs');

/** What each program's page shows before its screenshot: the desktop screenshots' clicks. */
const PREPARE = {
  symbolfill: async (page) => {
    for (const [i, text] of ['А', 'Б', 'В', 'Г', 'Д'].entries()) await setField(page, `Символ ${i + 1}`, text);
    await fill(page);
  },
  letterfill: async (page) => {
    await giveFile(page, 'Альфа\nБета\nГамма\n');
    await fill(page);
  },
  randomfill: (page) => fill(page),
};

async function main() {
  const site = process.argv[2];
  if (!site) throw new Error('usage: node tests/web/screenshots.mjs SITE');
  const server = await serve(path.resolve(site));
  const browser = await launch('chromium');
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(`${server.origin}/index.html`);
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    await page.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
    await page.screenshot({ path: path.join(docs, 'web-site.png'), fullPage: true });
    console.log('wrote docs/web-site.png');
    for (const [program, prepare] of Object.entries(PREPARE)) {
      await page.goto(`${server.origin}/${program}/index.html`);
      await waitState(page, 'running');
      await prepare(page);
      // The window and what the page shows beside it (letterfill's file input).
      const clip = await page.evaluate(() => {
        // The file bar is as wide as the page; its text lies under the window.
        const shown = [document.getElementById('window'), document.getElementById('file-bar')].filter(Boolean);
        const right = shown[0].getBoundingClientRect().right;
        const bottom = Math.max(...shown.map((e) => e.getBoundingClientRect().bottom));
        return { x: 0, y: 0, width: Math.ceil(right) + 16, height: Math.ceil(bottom) + 16 };
      });
      const file = path.join(docs, `web-${program}.png`);
      await page.screenshot({ path: file, clip });
      console.log(`wrote docs/web-${program}.png`);
    }
    await page.close();  // and with it the file giveFile wrote
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
