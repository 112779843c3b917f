// What the browser suites share: the site served on 127.0.0.1 by the test
// itself, one browser per test file (Chromium or Firefox ESR, both over
// WebDriver BiDi), and a page per test opened on one program.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const dataFolder = path.resolve(here, '../../data');
export const WINDOWS = JSON.parse(fs.readFileSync(path.join(dataFolder, 'windows.json'), 'utf8'));
export const PICTURES = JSON.parse(fs.readFileSync(path.join(dataFolder, 'control_pictures.json'), 'utf8')).pictures;
export const PROGRAMS = ['symbolfill', 'letterfill', 'randomfill'];

/** The text as the list shows it: each control character as its picture (tab and LF as themselves). */
export function shown(text) {
  return text.replace(/[\0-\x1f]/g, (c) => PICTURES[c.charCodeAt(0)]);
}

/** The lines as the list holds them after appends: each line followed by its line break. */
export function listed(lines) {
  return lines.map((l) => `${l}\n`).join('');
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.woff2': 'font/woff2', '.woff': 'font/woff',
  '.ttf': 'font/ttf', '.otf': 'font/otf', '.txt': 'text/plain; charset=utf-8', '.zip': 'application/zip',
};

/**
 * Serves folder on 127.0.0.1 at a port the system picks; resolves to {origin, close}.
 * answer(req, res), if given, may answer a request itself (returning true) in place of the folder.
 */
export function serve(folder, answer = () => false) {
  const server = http.createServer((req, res) => {
    if (answer(req, res)) return;
    let file = path.join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(folder)) { res.writeHead(403).end(); return; }
    fs.stat(file, (err, st) => {
      if (!err && st.isDirectory()) file = path.join(file, 'index.html');
      fs.readFile(file, (e, body) => {
        if (e) { res.writeHead(404).end(); return; }
        res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream',
          'cache-control': 'no-cache' });
        res.end(body);
      });
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

/** The site's folder: FILL_WEB_SITE, as scripts/build-web.sh printed it. */
export function siteFolder() {
  const folder = process.env.FILL_WEB_SITE;
  if (!folder) throw new Error('FILL_WEB_SITE must name the built site (the last line of scripts/build-web.sh)');
  return path.resolve(folder);
}

/** Launches one browser with a profile, home and caches of its own, all removed on close. */
export async function launch(name, extra = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), `fill-web-${name}-`));
  const env = {
    PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), MOZ_CRASHREPORTER_DISABLE: '1', TMPDIR: home,
    ...(extra.env ?? {}),
  };
  const common = { headless: extra.headless ?? true, env, userDataDir: path.join(home, 'profile'),
    protocol: 'webDriverBiDi', defaultViewport: { width: 800, height: 600 } };
  const options = name === 'chromium'
    ? { ...common, browser: 'chrome', executablePath: '/usr/bin/chromium',
        args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), ...(extra.args ?? [])] }
    : { ...common, browser: 'firefox', executablePath: '/usr/bin/firefox-esr', args: extra.args ?? [],
        extraPrefsFirefox: extra.prefs ?? {} };
  let browser;
  try {
    browser = await puppeteer.launch(options);
  } catch (e) {
    fs.rmSync(home, { recursive: true, force: true });
    throw e;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { fs.rmSync(home, { recursive: true, force: true }); }
  };
  return browser;
}

/**
 * For a test file: the site served and one browser (FILL_WEB_BROWSER or the
 * given one, launched with extra as launch takes it) for all its tests. The
 * returned object fills in before the tests.
 */
export function useBrowser(name, extra = {}) {
  const env = { name, browser: null, origin: null };
  let server;
  before(async () => {
    server = await serve(siteFolder());
    env.origin = server.origin;
    env.browser = await launch(name, extra);
  });
  after(async () => {
    await env.browser?.close();
    await server?.close();
  });
  return env;
}

const DEFAULT_TIMEOUT = 15000;

/** A new tab on program's page, once the program is running. */
export async function openProgram(env, program, { timeout = DEFAULT_TIMEOUT } = {}) {
  const page = await env.browser.newPage();
  page.setDefaultTimeout(timeout);
  await page.goto(`${env.origin}/${program}/index.html`);
  await waitState(page, 'running', timeout);
  return page;
}

export async function waitState(page, state, timeout = DEFAULT_TIMEOUT) {
  await page.waitForFunction((s) => document.documentElement.dataset.state === s, { timeout, polling: 20 }, state);
}

/** The control of the window with accessible name label (the button by its text). */
export function control(page, label) {
  return page.waitForSelector(`#client :is(textarea, input, button)[aria-label="${label}"], `
    + `#client button:not([aria-label])::-p-text(${label})`);
}

export const list = (page) => page.waitForSelector('#client textarea');

export async function listValue(page) {
  return page.$eval('#client textarea', (t) => t.value);
}

export async function clicks(page) {
  return Number(await page.evaluate(() => document.documentElement.dataset.clicks ?? 0));
}

/** Clicks the fill button with the mouse and waits until the click's lines are in the list. */
export async function fill(page, { timeout = DEFAULT_TIMEOUT } = {}) {
  const before = await clicks(page);
  await (await control(page, 'Заполнить')).click();
  await page.waitForFunction((n) => Number(document.documentElement.dataset.clicks) > n,
    { timeout, polling: 20 }, before);
}

/** Who holds the focus: the accessible name of the focused element, or its id, or its tag. */
export function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return null;
    return e.getAttribute('aria-label') || e.id || (e.tagName === 'BUTTON' ? e.textContent.trim() : e.tagName);
  });
}

/** Puts text into a field as an assistive technology would: the value set, an input event fired. */
export async function setField(page, label, text) {
  await (await control(page, label)).evaluate((e, t) => {
    e.value = t;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

/**
 * Runs a clipboard command (ctrl+c or ctrl+x) on the focused element by the
 * keyboard and gives what the command put on the clipboard, read in the copy
 * or cut event once every handler of the page has run.
 */
export async function clipboardCommand(page, key) {
  await page.evaluate(() => {
    window.__fillClipboard = undefined;
    const grab = (ev) => { window.__fillClipboard = ev.clipboardData.getData('text/plain'); };
    window.addEventListener('copy', grab, { once: true });
    window.addEventListener('cut', grab, { once: true });
  });
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.__fillClipboard !== undefined, { polling: 20, timeout: 5000 });
  return page.evaluate(() => window.__fillClipboard);
}

/** The whole list as a copy carries it: focus, select all, ctrl+c. */
export async function copiedList(page) {
  await (await list(page)).focus();
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  return clipboardCommand(page, 'c');
}

/** Each control's place relative to the client area's top-left corner, in CSS px. */
export function places(page) {
  return page.evaluate(() => {
    const client = document.getElementById('client');
    const c = client.getBoundingClientRect();
    const x0 = c.left + client.clientLeft, y0 = c.top + client.clientTop;
    return [...client.querySelectorAll('textarea, input[type=text], button')].map((e) => {
      const r = e.getBoundingClientRect();
      return { label: e.getAttribute('aria-label') || e.textContent.trim(),
        place: [r.left - x0, r.top - y0, r.width, r.height] };
    });
  });
}

/** The colour of the page at (x, y) in CSS px as painted: one pixel of a screenshot. */
export async function pixel(page, x, y) {
  const png = Buffer.from(await page.screenshot({ clip: { x, y, width: 1, height: 1 }, encoding: 'base64' }),
    'base64');
  return firstPixel(png);
}

/** The first pixel of a PNG (RGB or RGBA, 8 bits): every filter leaves the first pixel of the first row as is. */
function firstPixel(png) {
  let at = 8;
  const idat = [];
  let channels = 0;
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      assert.equal(body[8], 8, 'an 8-bit PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  assert.ok(channels, 'an RGB or RGBA PNG');
  return [raw[1], raw[2], raw[3]];
}

/**
 * Gives letterfill a file through its file input, as a user picks one: bytes
 * written to a file of the test's own (named name), then chosen. Gives the path.
 */
export async function giveFile(page, bytes, name = 'f1.txt') {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fill-web-file-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  page.once('close', () => fs.rmSync(folder, { recursive: true, force: true }));
  await (await page.waitForSelector('#file')).uploadFile(file);
  return file;
}

/**
 * Drops the file at path onto the middle of the element selector names (the
 * window by default) or at the point {x, y}, in the browser of that name. Chromium: the drag of a file from the desktop, over its
 * DevTools protocol, a handle with it. Firefox, whose drivers drag no file in:
 * the drag's events sent to that element with a DataTransfer holding the File
 * a file input gives for the path, the same disk-backed File a drop hands the
 * page.
 */
export async function dropFile(page, browserName, file, selector = '#window') {
  const at = typeof selector === 'object' ? selector : await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  if (browserName === 'chromium') {
    const cdp = await page.createCDPSession();
    try {
      const data = { items: [], files: [file], dragOperationsMask: 1 };
      for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
    } finally {
      await cdp.detach();
    }
    return;
  }
  const source = await page.evaluateHandle(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.hidden = true;
    document.body.append(input);
    return input;
  });
  await source.uploadFile(file);
  await source.evaluate((input, { x, y }) => {
    const transfer = new DataTransfer();
    transfer.items.add(input.files[0]);
    input.remove();
    const target = document.elementFromPoint(x, y);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y,
        dataTransfer: transfer }));
    }
  }, at);
}
