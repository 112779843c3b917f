// The web build's benchmarks, each program (A) against a bare page (B) run
// side by side in the same browser, in turns, and printed as a table:
//   node bench/web/run.mjs SITE [RUNS]      (bench/web/run.sh builds the site first)
// Times are medians of RUNS (the large cases fewer); ratios are A/B.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { launch, serve } from '../../tests/web/lib/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] ?? '');
const runs = Number(process.argv[3] ?? 9);
const browsers = (process.env.FILL_BENCH_BROWSERS ?? 'chromium,firefox').split(',');
const sizes = (process.env.FILL_BENCH_LINES ?? '10000,100000,1000000').split(',').map(Number);
// FILL_BENCH_LOAD_ONLY=1: only the page loads, the quick part.
const loadOnly = Boolean(process.env.FILL_BENCH_LOAD_ONLY);
if (!fs.existsSync(path.join(site, 'symbolfill', 'index.html'))) {
  console.error('usage: run.mjs SITE [RUNS]: SITE is the folder scripts/build-web.sh prints');
  process.exit(2);
}

const LETTERFILL_LIST = '48,32,209,313';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rows = [];
function row(what, browser, a, b, goal) {
  rows.push({ what, browser, a, b, ratio: a != null && b != null ? a / b : null, goal });
}

// One folder served: the site, the bare page, and the benchmark's files.
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'fill-web-bench-'));
fs.symlinkSync(site, path.join(root, 'site'));
fs.copyFileSync(path.join(here, 'bare.html'), path.join(root, 'bare.html'));
fs.mkdirSync(path.join(root, 'cached'));
fs.copyFileSync(path.join(here, 'bare.html'), path.join(root, 'cached', 'bare.html'));
fs.copyFileSync(path.join(here, 'bare-sw.js'), path.join(root, 'cached', 'sw.js'));
function file(name, make) {
  const at = path.join(root, name);
  if (!fs.existsSync(at)) fs.writeFileSync(at, make());
  return { path: at, url: `/${name}` };
}
const linesFile = (n) => file(`lines-${n}.txt`, () => Array.from({ length: n }, (_, i) => `line ${i + 1}\n`).join(''));

// Page load to the window on screen: the mark each page sets, from navigation.
async function loadTime(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('fill-window-shown').length > 0, { polling: 5 });
    return await page.evaluate(() => performance.getEntriesByName('fill-window-shown')[0].startTime);
  } finally {
    await page.close();
  }
}

async function letterfill(browser, origin) {
  const page = await browser.newPage();
  page.setDefaultTimeout(600000);
  await page.goto(`${origin}/site/letterfill/index.html`);
  await page.waitForFunction(() => document.documentElement.dataset.state === 'running');
  if (!(await page.$('#file'))) throw new Error('no file input');
  return page;
}

/** Gives letterfill the file, clicks, and times until its lines are in the list and laid out. */
async function timedClick(page, filePath) {
  await (await page.$('#file')).uploadFile(filePath);
  return page.evaluate(() => new Promise((resolve, reject) => {
    const root = document.documentElement;
    const list = document.querySelector('#client textarea');
    const before = Number(root.dataset.clicks);
    const observer = new MutationObserver(() => {
      if (Number(root.dataset.clicks) <= before) return;
      observer.disconnect();
      void list.scrollHeight; // the layout, which is most of the cost
      resolve({ ms: performance.now() - t0, length: list.value.length });
    });
    observer.observe(root, { attributes: true, attributeFilter: ['data-clicks'] });
    document.getElementById('error').addEventListener('close', () => reject(new Error('error box')), { once: true });
    new MutationObserver(() => {
      if (document.getElementById('error').open) {
        reject(new Error(`error box: ${document.getElementById('error-message').textContent}`));
      }
    }).observe(document.getElementById('error'), { attributes: true });
    const t0 = performance.now();
    document.querySelector('#client button').click();
  }));
}

async function bare(browser, origin) {
  const page = await browser.newPage();
  page.setDefaultTimeout(600000);
  const face = fs.existsSync(path.join(site, 'fonts', 'DejaVuSans.woff2')) ? '&face=site/fonts' : '';
  await page.goto(`${origin}/bare.html?size=386,401&list=${LETTERFILL_LIST}${face}`);
  await page.evaluate(async () => { await document.fonts.load('11px "List Face"'); await document.fonts.load('11px "List Face"', '\u2400'); });
  return page;
}

/** The bare textarea given the file's text in one assignment, laid out. */
async function bareAssignment(page, url, before = '') {
  return page.evaluate(async (u, pre) => {
    const text = await (await fetch(u)).text();
    const list = document.querySelector('textarea');
    if (pre) { list.value = await (await fetch(pre)).text(); void list.scrollHeight; }
    const t0 = performance.now();
    if (pre) list.setRangeText(text, list.value.length, list.value.length, 'end');
    else list.value = text;
    void list.scrollHeight;
    return { ms: performance.now() - t0, length: list.value.length };
  }, url, before);
}

async function side(make, measure) {
  try {
    return await measure(await make());
  } catch (e) {
    return { error: e.message.split('\n')[0] };
  }
}

async function bench(name) {
  const browser = await launch(name);
  const server = await serve(root);
  const { origin } = server;
  try {
    // A program's page and a bare one loaded in turns, RUNS times each.
    const loads = async (what, programPage, barePage, goal) => {
      const a = [], b = [];
      for (let i = 0; i < runs; ++i) {
        a.push(await loadTime(browser, `${origin}/site/${programPage}`));
        b.push(await loadTime(browser, `${origin}/${barePage}`));
      }
      row(what, name, median(a), median(b), goal);
    };
    for (const program of ['symbolfill', 'letterfill', 'randomfill'])
      await loads(`load to window on screen: ${program}`, `${program}/index.html`, 'bare.html', 1.10);
    // The same against a bare page that waits for the list's face: what the face's load leaves.
    if (fs.existsSync(path.join(site, 'fonts', 'DejaVuSans.woff2'))) {
      await loads('load: symbolfill against a bare page that loads the face first', 'symbolfill/index.html',
        'bare.html?face=site/fonts&wait=1', null);
    }
    // And against one that a service worker serves from its cache: what the cache leaves.
    await loads('load: symbolfill against a bare page served from a worker\'s cache', 'symbolfill/index.html',
      'cached/bare.html?cached=1', null);

    if (loadOnly) return;
    const pair = async (what, runsHere, measureA, measureB, goal) => {
      const a = [], b = [];
      let error;
      for (let i = 0; i < runsHere; ++i) {
        const ra = await side(() => letterfill(browser, origin), measureA);
        const rb = await side(() => bare(browser, origin), measureB);
        for (const p of await browser.pages()) if (p.url() !== 'about:blank') await p.close();
        if (ra.error) { error = ra.error; break; }
        if (ra.length !== rb.length) { error = `lengths differ: ${ra.length} against ${rb.length}`; break; }
        a.push(ra.ms); b.push(rb.ms);
      }
      row(what + (error ? ` (${error})` : ''), name, error ? null : median(a), error ? null : median(b), goal);
    };

    for (const n of sizes) {
      const f = linesFile(n);
      const r = n >= 1000000 ? 1 : n >= 100000 ? 3 : Math.min(runs, 5);
      await pair(`${n} lines in one click`, r, (p) => timedClick(p, f.path), (p) => bareAssignment(p, f.url), 1.2);
    }
    const big = linesFile(100000), five = file('five.txt', () => '1\n2\n3\n4\n5\n');
    await pair('a click of 5 lines into 100000', 3, async (p) => { await timedClick(p, big.path); return timedClick(p, five.path); },
      (p) => bareAssignment(p, five.url, big.url), null);
    const long = file('long-300000.txt', () => `${'w'.repeat(300000)}\n`);
    await pair('a line of 300 000 letters', 3, (p) => timedClick(p, long.path), (p) => bareAssignment(p, long.url), null);
    const huge = file('line-10MB.txt', () => `${'w'.repeat(10 << 20)}\n`);
    await pair('a line of 10 MB', 1, (p) => timedClick(p, huge.path), (p) => bareAssignment(p, huge.url), null);
  } finally {
    await browser.close();
    await server.close();
  }
}

function gzipped() {
  const out = [];
  const fonts = ['fonts', 'font'].map((d) => path.join(site, d)).filter((d) => fs.existsSync(d))
    .flatMap((d) => fs.readdirSync(d).map((f) => path.join(d, f)));
  const size = (f) => zlib.gzipSync(fs.readFileSync(f), { level: 9 }).length;
  for (const program of ['symbolfill', 'letterfill', 'randomfill']) {
    const folder = path.join(site, program);
    const own = fs.readdirSync(folder).filter((f) => /\.(wasm|m?js|css)$/.test(f) && !/^(sw|service-worker)/.test(f))
      .map((f) => path.join(folder, f));
    const files = [...own, ...fonts.filter((f) => /\.(woff2?|ttf|otf)$/.test(f))];
    out.push({ program, files: files.map((f) => `${path.relative(site, f)} ${(size(f) / 1024).toFixed(1)}`),
      total: files.reduce((s, f) => s + size(f), 0), raw: files.reduce((s, f) => s + fs.statSync(f).size, 0) });
  }
  return out;
}

try {
  for (const name of browsers) await bench(name);
  const fmt = (x) => (x == null ? '-' : x >= 100 ? x.toFixed(0) : x.toFixed(1));
  console.log('| case | browser | A program (ms) | B bare (ms) | A/B | goal |');
  console.log('|---|---|---|---|---|---|');
  for (const r of rows) {
    const ok = r.goal && r.ratio != null ? (r.ratio <= r.goal ? ' ok' : ' OVER') : '';
    console.log(`| ${r.what} | ${r.browser} | ${fmt(r.a)} | ${fmt(r.b)} | ${r.ratio == null ? '-' : r.ratio.toFixed(2)}${ok} | ${r.goal ? `≤ ${r.goal}` : 'report'} |`);
  }
  console.log('\n| program | wasm + JS + CSS + font, gzipped -9 | uncompressed | files (KiB gzipped) |');
  console.log('|---|---|---|---|');
  for (const g of gzipped()) {
    console.log(`| ${g.program} | ${(g.total / 1024).toFixed(1)} KiB | ${(g.raw / 1024).toFixed(1)} KiB | ${g.files.join(', ')} |`);
  }
} finally {
  fs.rmSync(root, { recursive: true, force: true });
}
