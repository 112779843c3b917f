// letterfill's "C:\f1.txt" on the page: the file given to the file input (or
// dropped onto the window) read at each click by the layer's reader, with the
// desktop's rules; and what each browser does once the file has changed.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { dropFile, fill, launch, listValue, listed, openProgram, shown, useBrowser } from '../lib/harness.mjs';

// The file rules every backend's suite shares (tests/data/letterfill_files.json):
// each part of a file's bytes a string (its UTF-8) or a list of byte values.
const TABLE = JSON.parse(fs.readFileSync(new URL('../../data/letterfill_files.json', import.meta.url), 'utf8'));
const fileBytes = (parts) => Buffer.concat(parts.map((p) => (typeof p === 'string'
  ? Buffer.from(p, 'utf8') : Buffer.from(p))));

/** A part of the table as the page has it: its departures applied. */
const cases = (part) => TABLE[part].map((c) => {
  const departure = c.departures?.web ?? {};
  return { ...c, data: fileBytes(c.bytes ?? []), lines: departure.lines ?? c.lines,
    message: departure.lines ? undefined : c.message, skip: departure.skip };
});
const FILES = cases('files');
const FAILURES = cases('failures');

const errorMessage = (page) => page.evaluate(() => {
  const box = document.getElementById('error');
  return box.open ? document.getElementById('error-message').textContent : null;
});

async function closeBox(page) {
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('error').open);
}

/** A click that shows the error box: its message; the box closed again. */
async function failingClick(page) {
  await fill(page);
  const message = await errorMessage(page);
  assert.ok(message !== null, 'the error box is open');
  await closeBox(page);
  return message;
}

export function suite(browserName) {
  const env = useBrowser(browserName);
  let folder;
  before(() => { folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fill-web-files-')); });
  after(() => fs.rmSync(folder, { recursive: true, force: true }));

  const write = (name, data) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, data);
    return file;
  };
  const give = async (page, file) => (await page.$('#file')).uploadFile(file);

  describe(`letterfill's file (${browserName})`, () => {
    it('is the file input labelled with the path the program reads, gone once the program ends', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        const label = await page.$eval('label[for="file"]', (l) => l.textContent);
        assert.match(label, /"C:\\f1\.txt"/);
        assert.equal(await page.$eval('#file', (i) => i.type), 'file');
        await page.click('#close');
        await page.waitForFunction(() => document.documentElement.dataset.state === 'ended');
        assert.equal(await page.$eval('#file-bar', (b) => b.checkVisibility()), false, 'gone with the window');
      } finally {
        await page.close();
      }
    });

    it('with no file given, a click shows "File not found." and the program runs on', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        assert.equal(await failingClick(page), FAILURES.find((c) => c.make === 'missing').message);
        assert.equal(await listValue(page), '');
        await give(page, write('after.txt', 'after\n'));
        await fill(page);
        assert.equal(await listValue(page), listed(['after']));
      } finally {
        await page.close();
      }
    });

    it('lists each file by the reader\'s rules, one after the other', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        let expected = '';
        for (const [index, { case: name, data, lines }] of FILES.entries()) {
          await give(page, write(`${index}.txt`, data));
          await fill(page);
          expected += listed(lines.map(shown));
          assert.equal(await listValue(page), expected, name);
          assert.equal(await errorMessage(page), null, name);
        }
      } finally {
        await page.close();
      }
    });

    // The table's other failures (no file given is the case above).
    for (const c of FAILURES.filter((f) => f.make !== 'missing')) {
      it(`${c.case}: ${c.message ? `"${c.message}"` : 'its lines listed'}`, { skip: c.skip ?? false }, async () => {
        const page = await openProgram(env, 'letterfill');
        let held;
        try {
          assert.equal(c.make, 'held', `no way to make "${c.make}" on a page`);
          const file = write('held.txt', c.data);
          held = fs.openSync(file, 'r');
          await give(page, file);
          if (c.message) {
            assert.equal(await failingClick(page), c.message);
            assert.equal(await listValue(page), '');
          } else {
            await fill(page);
            assert.equal(await listValue(page), listed(c.lines.map(shown)));
          }
        } finally {
          if (held !== undefined) fs.closeSync(held);
          await page.close();
        }
      });
    }

    it('reads the file anew from its start at each click', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        await give(page, write('twice.txt', 'a\nb\n'));
        await fill(page);
        await fill(page);
        assert.equal(await listValue(page), listed(['a', 'b', 'a', 'b']));
      } finally {
        await page.close();
      }
    });

    it('a large file is read in pieces, every line of it', async () => {
      const page = await openProgram(env, 'letterfill', { timeout: 60000 });
      try {
        const lines = Array.from({ length: 50000 }, (_, i) => `line ${i} ${'x'.repeat(40)}`);
        await give(page, write('large.txt', listed(lines)));
        await fill(page, { timeout: 60000 });
        const got = await page.$eval('#client textarea', (t) => {
          const v = t.value.split('\n');
          return { count: v.length - 1, first: v[0], last: v[v.length - 2] };
        });
        assert.deepEqual(got, { count: lines.length, first: lines[0], last: lines.at(-1) });
      } finally {
        await page.close();
      }
    });

    it('a file given and gone since is "File not found.", and the program runs on', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        const file = write('gone.txt', 'here\n');
        await give(page, file);
        await fill(page);
        fs.rmSync(file);
        assert.equal(await failingClick(page), 'File not found.');
        assert.equal(await listValue(page), listed(['here']));
      } finally {
        await page.close();
      }
    });

    it('a line of no end (a sparse file of 8 GiB) is "Out of memory.", and the page runs on', async () => {
      const page = await openProgram(env, 'letterfill', { timeout: 60000 });
      try {
        const file = write('endless.txt', '');
        fs.truncateSync(file, 8 * 2 ** 30);
        await give(page, file);
        assert.equal(await failingClick(page), 'Out of memory.');
        assert.equal(await listValue(page), '');
        fs.rmSync(file);
        await give(page, write('small.txt', 'small\n'));
        await fill(page);
        assert.equal(await listValue(page), listed(['small']));
      } finally {
        await page.close();
      }
    });

    it('while a click waits for its file no input reaches the window; the click lists all it read', async () => {
      const page = await openProgram(env, 'letterfill', { timeout: 60000 });
      try {
        // 4 MiB of CR alone: one empty line.
        await give(page, write('slow.txt', Buffer.alloc(4 << 20, 13)));
        await page.evaluate(() => {
          window.__reached = [];  // the clicks done when each key reached the list
          document.querySelector('#client textarea').addEventListener('keydown',
            () => window.__reached.push(document.documentElement.dataset.clicks));
          // The file's reads wait until the test lets them go on, as a slow disk
          // would keep them, so that the keys come while the click waits.
          const read = ReadableStreamDefaultReader.prototype.read;
          window.__held = new Promise((resolve) => { window.__release = resolve; });
          window.__reading = false;
          ReadableStreamDefaultReader.prototype.read = async function held() {
            window.__reading = true;
            await window.__held;
            return read.call(this);
          };
        });
        await (await page.waitForSelector('#client button')).click();
        await page.waitForFunction(() => window.__reading);
        assert.equal(await page.evaluate(() => document.documentElement.dataset.clicks), '0', 'the click waits');
        await page.$eval('#client textarea', (t) => t.focus());
        await page.keyboard.type('typed');
        await page.evaluate(() => window.__release());
        await page.waitForFunction(() => document.documentElement.dataset.clicks === '1', { timeout: 60000 });
        // The page drops them; a browser whose page is busy may hold them until the click is done.
        const reached = await page.evaluate(() => window.__reached);
        assert.ok(reached.every((clicks) => clicks === '1'), `keys reached the list mid-click: ${reached}`);
        assert.equal(await listValue(page), reached.length ? '\ntyped' : '\n');
      } finally {
        await page.close();
      }
    });

    if (browserName === 'firefox') {
      it('a file changed since it was given is read as it is now', async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          const file = write('changing.txt', 'before\n');
          await give(page, file);
          await fill(page);
          fs.writeFileSync(file, 'after, and longer\nsecond\n');
          await fill(page);
          assert.equal(await listValue(page), listed(['before', 'after, and longer', 'second']));
        } finally {
          await page.close();
        }
      });
    }

    if (browserName === 'chromium') {
      it('a file given to the input and changed since is refused with a clear message, no stale text', async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          const file = write('changing.txt', 'before\n');
          await give(page, file);
          await fill(page);
          fs.writeFileSync(file, 'after\n');
          assert.equal(await failingClick(page), 'File changed since it was chosen; choose it again.');
          assert.equal(await listValue(page), listed(['before']));
          await give(page, file);
          await fill(page);
          assert.equal(await listValue(page), listed(['before', 'after']));
        } finally {
          await page.close();
        }
      });

      it('a file dropped onto the window is kept by its handle: each click reads it as it is now on disk', async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          const file = write('dropped.txt', 'before\n');
          await dropFile(page, browserName, file);
          await page.waitForFunction(() => document.getElementById('file').files[0]?.name === 'dropped.txt');
          await fill(page);
          fs.writeFileSync(file, 'after, and longer\n');
          await fill(page);
          fs.rmSync(file);
          assert.equal(await failingClick(page), 'File not found.');
          assert.equal(await listValue(page), listed(['before', 'after, and longer']));
        } finally {
          await page.close();
        }
      });

      it('the dropped file\'s handle is remembered across a reload, and a click asks again to read it', async () => {
        // A browser of its own that refuses every permission prompt: after a
        // reload the page must ask again, which a user answers.
        const browser = await launch('chromium', { args: ['--deny-permission-prompts'] });
        const page = await browser.newPage();
        try {
          await page.goto(`${env.origin}/letterfill/index.html`);
          await page.waitForFunction(() => document.documentElement.dataset.state === 'running');
          const file = write('kept.txt', 'kept\n');
          await dropFile(page, browserName, file);
          await page.waitForFunction(() => document.getElementById('file').files[0]?.name === 'kept.txt');
          await fill(page);
          // Once the handle is stored, which the drop started.
          await page.waitForFunction(() => new Promise((resolve) => {
            const open = indexedDB.open('fill-files');
            open.onsuccess = () => {
              const get = open.result.transaction('handles').objectStore('handles').get('C:\\f1.txt');
              get.onsuccess = () => resolve(get.result?.name === 'kept.txt');
              get.onerror = () => resolve(false);
            };
            open.onerror = () => resolve(false);
          }));
          await page.reload();
          await page.waitForFunction(() => document.documentElement.dataset.state === 'running');
          await page.waitForFunction(() => document.getElementById('file').files[0]?.name === 'kept.txt');
          assert.equal(await failingClick(page), 'File access denied.');
          assert.equal(await listValue(page), '');
        } finally {
          await browser.close();
        }
      });
    }
  });
}
