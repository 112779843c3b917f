// Each program's fill as a user makes it: typed text kept, several clicks,
// and randomfill's numbers drawn anew at each click.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { control, fill, focused, list, listValue, listed, openProgram, setField, useBrowser } from '../lib/harness.mjs';

const PLAIN_NUMBER = /^(0|[1-9][0-9]?)$/;
const FIELDS = [1, 2, 3, 4, 5].map((k) => `Символ ${k}`);

export function suite(browserName) {
  const env = useBrowser(browserName);

  describe(`symbolfill (${browserName})`, () => {
    it('lists the five fields as typed, each click below the last, the fields and focus untouched', async () => {
      const page = await openProgram(env, 'symbolfill');
      try {
        // Typed with the keyboard: Cyrillic, a field left empty, spaces kept as they are.
        const texts = ['один', '', ' three ', '', 'Ёж 5'];
        for (const [i, text] of texts.entries()) {
          if (text) await (await control(page, FIELDS[i])).type(text);
        }
        await (await control(page, 'Заполнить')).focus();
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.documentElement.dataset.clicks === '1');
        assert.equal(await listValue(page), listed(texts));
        await fill(page);
        await fill(page);
        assert.equal(await listValue(page), listed([...texts, ...texts, ...texts]));
        for (const [i, text] of texts.entries()) {
          assert.equal(await (await control(page, FIELDS[i])).evaluate((e) => e.value), text);
        }
        assert.equal(await focused(page), 'Заполнить');
      } finally {
        await page.close();
      }
    });

    it('keeps what the user typed into the list, and appends below it', async () => {
      const page = await openProgram(env, 'symbolfill');
      try {
        await page.keyboard.type('набрано');
        await setField(page, 'Символ 1', 'a');
        await fill(page);
        const empty = ['', '', '', ''];
        assert.equal(await listValue(page), `набрано\n${listed(['a', ...empty])}`);
        // Typed at the end, then a line typed with its own Enter: the next batch goes below both.
        await (await list(page)).focus();
        await page.keyboard.down('Control');
        await page.keyboard.press('End');
        await page.keyboard.up('Control');
        await page.keyboard.type('ещё');
        await page.keyboard.press('Enter');
        await page.keyboard.type('x');
        await fill(page);
        assert.equal(await listValue(page), `набрано\n${listed(['a', ...empty])}ещё\nx\n${listed(['a', ...empty])}`);
      } finally {
        await page.close();
      }
    });

    it('shows a field longer than the list is wide as one line over several rows', async () => {
      const page = await openProgram(env, 'symbolfill');
      try {
        // Some 40 rows of words: more than the list's height holds, were it one row.
        const long = 'слово '.repeat(300).trim();
        await setField(page, 'Символ 3', long);
        await fill(page);
        assert.equal(await listValue(page), listed(['', '', long, '', '']));
        const [height, shownHeight] = await (await list(page)).evaluate((t) => [t.scrollHeight, t.clientHeight]);
        assert.ok(height > 2 * shownHeight, `word wrap: ${height} px of rows in ${shownHeight}`);
        assert.equal(await (await list(page)).evaluate((t) => t.scrollWidth <= t.clientWidth), true, 'no sideways scroll');
      } finally {
        await page.close();
      }
    });
  });

  describe(`randomfill (${browserName})`, () => {
    it('appends ten whole numbers from 0 to 99 at each click, drawn anew, below what was there', async () => {
      const page = await openProgram(env, 'randomfill');
      try {
        await page.keyboard.type('typed');
        const batches = [];
        for (let click = 1; click <= 3; ++click) {
          await fill(page);
          const lines = (await listValue(page)).split('\n');
          assert.equal(lines.pop(), '', 'each line ends with its line break');
          assert.equal(lines.length, 1 + 10 * click);
          assert.equal(lines[0], 'typed');
          assert.deepEqual(lines.slice(1, 1 + 10 * batches.length), batches.flat(), 'earlier batches stay');
          const batch = lines.slice(-10);
          for (const line of batch) assert.match(line, PLAIN_NUMBER);
          batches.push(batch);
        }
        // Each click seeds anew from the clock: no batch repeats another.
        assert.equal(new Set(batches.map((b) => b.join(','))).size, 3);
      } finally {
        await page.close();
      }
    });

    it('puts a click\'s ten lines into the list in one insert', async () => {
      // Every way a page writes a textarea's text, counted from before the program starts:
      // line by line would be quadratic in the browser itself.
      const page = await env.browser.newPage();
      try {
        await page.evaluateOnNewDocument(() => {
          window.__fillWrites = 0;
          const proto = HTMLTextAreaElement.prototype;
          const value = Object.getOwnPropertyDescriptor(proto, 'value');
          Object.defineProperty(proto, 'value', { ...value, set(v) { window.__fillWrites++; value.set.call(this, v); } });
          const setRangeText = proto.setRangeText;
          proto.setRangeText = function (...args) { window.__fillWrites++; return setRangeText.apply(this, args); };
          const exec = Document.prototype.execCommand;
          Document.prototype.execCommand = function (...args) { window.__fillWrites++; return exec.apply(this, args); };
        });
        await page.goto(`${env.origin}/randomfill/index.html`);
        await page.waitForFunction(() => document.documentElement.dataset.state === 'running');
        for (let click = 1; click <= 2; ++click) {
          await page.evaluate(() => { window.__fillWrites = 0; });
          await fill(page);
          assert.equal((await listValue(page)).split('\n').length, 1 + 10 * click);
          assert.equal(await page.evaluate(() => window.__fillWrites), 1, `writes at click ${click}`);
        }
      } finally {
        await page.close();
      }
    });

    it('fills at Space and at Enter on the focused button, the newest line in view', async () => {
      const page = await openProgram(env, 'randomfill');
      try {
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), 'Заполнить');
        for (let i = 0; i < 4; ++i) {
          await page.keyboard.press(i % 2 ? 'Enter' : ' ');
          await page.waitForFunction((n) => document.documentElement.dataset.clicks === String(n), {}, i + 1);
        }
        const lines = (await listValue(page)).split('\n').slice(0, -1);
        assert.equal(lines.length, 40);
        // 40 lines are more than the list shows: it is scrolled to its end.
        const view = await (await list(page)).evaluate((t) => [t.scrollTop, t.scrollHeight, t.clientHeight]);
        assert.ok(view[1] > view[2], `more than a screen: ${view}`);
        assert.ok(view[0] + view[2] >= view[1] - 2, `scrolled to the end: ${view}`);
      } finally {
        await page.close();
      }
    });
  });
}
