// A file dropped onto letterfill's page: where on the window it may fall, how
// each click then reads it, one while a click reads, and a drop beside the
// window, which the page refuses rather than let the browser leave the
// program to show the file.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { control, dropFile, fill, giveFile, listValue, listed, openProgram, useBrowser } from '../lib/harness.mjs';

/** The name of the file the page holds as its "C:\f1.txt", once it is name. */
const holds = (page, name) => page.waitForFunction((n) => document.getElementById('file').files[0]?.name === n,
  { polling: 20, timeout: 10000 }, name);

async function failingClick(page) {
  await fill(page);
  const message = await page.evaluate(() => document.getElementById('error').open
    && document.getElementById('error-message').textContent);
  assert.ok(message, 'the error box is open');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('error').open, { polling: 20, timeout: 10000 });
  return message;
}

// Every part of the window takes a drop.
const ON_WINDOW = [
  ['the list', '#client textarea'],
  ['the button', '#client button'],
  ['the title bar', '#caption'],
];

// Beside the window a drop is refused.
const BESIDE = [
  ['the file input\'s bar', '#file-bar label'],
  ['the page right of the window', { x: 650, y: 200 }],
];

export function suite(browserName) {
  const env = useBrowser(browserName);
  let folder;
  before(() => { folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fill-web-drop-')); });
  after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const write = (name, data) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, data);
    return file;
  };

  describe(`a file dropped onto letterfill (${browserName})`, () => {
    for (const [where, selector] of ON_WINDOW) {
      it(`dropped onto ${where}, is the file a click lists`, async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          const name = `onto-${selector.replace(/\W+/g, '')}.txt`;
          await dropFile(page, browserName, write(name, 'Ёж\nдроп\n'), selector);
          await holds(page, name);
          await fill(page);
          assert.equal(await listValue(page), listed(['Ёж', 'дроп']));
        } finally {
          await page.close();
        }
      });
    }

    it('replaces the file given before, and each click reads it as it is now on disk, until it is gone', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        await giveFile(page, 'given\n', 'given.txt');
        await fill(page);
        const file = write('replacing.txt', 'dropped\n');
        await dropFile(page, browserName, file);
        await holds(page, 'replacing.txt');
        await fill(page);
        fs.writeFileSync(file, 'changed, and longer\nsecond\n');
        await fill(page);
        fs.rmSync(file);
        assert.equal(await failingClick(page), 'File not found.');
        assert.equal(await listValue(page), listed(['given', 'dropped', 'changed, and longer', 'second']));
      } finally {
        await page.close();
      }
    });

    it('dropped while a click reads the file, is refused as all input then is: the click lists the file it had', async () => {
      const page = await openProgram(env, 'letterfill', { timeout: 60000 });
      try {
        // 64 MiB of CR alone and one line: read for a second or more.
        await giveFile(page, Buffer.concat([Buffer.alloc(64 << 20, 13), Buffer.from('end\n')]), 'slow.txt');
        const address = page.url();
        // The clicks done when the drop reached the page, before any handler of the page's.
        await page.evaluate(() => {
          window.__dropAt = [];
          window.addEventListener('drop', () => window.__dropAt.push(document.documentElement.dataset.clicks), true);
        });
        await (await control(page, 'Заполнить')).click();
        await dropFile(page, browserName, write('mid-click.txt', 'mid-click\n'), '#client textarea');
        await page.waitForFunction(() => window.__dropAt.length === 1 && document.documentElement.dataset.clicks === '1',
          { polling: 20, timeout: 60000 });
        const [at] = await page.evaluate(() => window.__dropAt);
        // Firefox hands the drop to the page between the file's pieces; Chromium
        // may hold it, as it holds keys, until the click is done, and then it is
        // a drop like any other.
        if (browserName === 'firefox') assert.equal(at, '0', 'the drop came while the click read');
        assert.equal(await listValue(page), listed(['end']));
        assert.equal(await page.$eval('#file', (i) => i.files[0].name), at === '0' ? 'slow.txt' : 'mid-click.txt');
        assert.equal(page.url(), address);
      } finally {
        await page.close();
      }
    });

    for (const [where, selector] of BESIDE) {
      it(`dropped onto ${where}, beside the window, is refused: the page stays and reads the file it had`, async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          await giveFile(page, 'kept\n', 'kept.txt');
          const address = page.url();
          // After the page's own handlers (on the document), whether they kept the browser from its own.
          await page.evaluate(() => {
            window.__drags = [];
            for (const type of ['dragover', 'drop']) {
              window.addEventListener(type, (e) => window.__drags.push([type, e.defaultPrevented, e.dataTransfer.dropEffect]));
            }
          });
          await dropFile(page, browserName, write('beside.txt', 'beside\n'), selector);
          await page.waitForFunction(() => window.__drags.length > 0, { polling: 20, timeout: 10000 });
          const drags = await page.evaluate(() => window.__drags);
          assert.deepEqual(drags.find(([type]) => type === 'dragover'), ['dragover', true, 'none'], 'no drop shown as possible');
          assert.ok(drags.every(([, prevented]) => prevented), `the browser opens no file: ${drags}`);
          await fill(page);
          assert.equal(await listValue(page), listed(['kept']));
          assert.equal(await page.$eval('#file', (i) => i.files[0].name), 'kept.txt');
          assert.equal(page.url(), address);
        } finally {
          await page.close();
        }
      });
    }
  });
}
