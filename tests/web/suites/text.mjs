// Control characters and NUL at every way out of the list: the textarea shows
// each as its control picture, while a copy or a cut carries the characters
// themselves, and the user's edits are taken back into what a copy gives.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { clipboardCommand, copiedList, fill, list, listValue, listed, openProgram, setField, shown,
  useBrowser } from '../lib/harness.mjs';

// A field's value holds any character but CR and LF, which an input drops.
const EVERY_CONTROL = Array.from({ length: 32 }, (_, c) => String.fromCharCode(c)).filter((c) => !'\r\n'.includes(c))
  .join('');
const FIELDS = [
  EVERY_CONTROL, // each control character once, NUL first
  'ab\0cd\x01\x1b\x1f|\x7f', // NUL inside letters, and DEL, which is no C0 character
  '\0', // a line of one NUL
  '\u2400\0\u2400x\u241F\u2409\t', // control pictures of the text's own beside the characters they picture
  'Ёж\0\0\0', // NULs at the end of a line
];

async function symbolfillWithControls(env) {
  const page = await openProgram(env, 'symbolfill');
  for (const [i, text] of FIELDS.entries()) await setField(page, `Символ ${i + 1}`, text);
  await fill(page);
  return page;
}

async function select(page, start, end) {
  await (await list(page)).evaluate((t, s, e) => { t.focus(); t.setSelectionRange(s, e); }, start, end);
}

export function suite(browserName) {
  const env = useBrowser(browserName);

  describe(`the list's text (${browserName})`, () => {
    it('shows control characters as their pictures and copies them as they are', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const real = listed(FIELDS);
        assert.equal(await listValue(page), shown(real));
        assert.equal(await copiedList(page), real);
        // A part of a line: the selection's characters, by their place in what is shown.
        const at = shown(real).indexOf('ab');
        await select(page, at + 1, at + 6);
        assert.equal(await clipboardCommand(page, 'c'), 'b\0cd\x01');
        // Across a line break, with a picture of the text's own on one side.
        const pictureLine = real.indexOf('\u2400\0');
        await select(page, pictureLine - 2, pictureLine + 3);
        assert.equal(await clipboardCommand(page, 'c'), real.slice(pictureLine - 2, pictureLine + 3));
      } finally {
        await page.close();
      }
    });

    it('cuts the characters themselves, and what stays copies exactly', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const real = listed(FIELDS);
        const start = real.indexOf('\0\n'), end = real.indexOf('\u2400\0') + 2; // "\0\n" line 3's NUL to "␀\0"
        await select(page, start, end);
        assert.equal(await clipboardCommand(page, 'x'), real.slice(start, end));
        const rest = real.slice(0, start) + real.slice(end);
        assert.equal(await listValue(page), shown(rest));
        assert.equal(await copiedList(page), rest);
        // The next click appends below the edited text.
        await fill(page);
        assert.equal(await copiedList(page), rest + real);
      } finally {
        await page.close();
      }
    });

    it('takes typing, deleting and undo back into the text a copy gives', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const real = listed(FIELDS);
        const nul = real.indexOf('\0\n'); // the line of one NUL
        const steps = [
          ['type before a NUL', async () => { await select(page, nul, nul); await page.keyboard.type('ж'); },
            real.slice(0, nul) + 'ж' + real.slice(nul)],
          ['delete the NUL', async () => { await page.keyboard.press('Delete'); },
            real.slice(0, nul) + 'ж' + real.slice(nul + 1)],
          ['Backspace over the letter', async () => { await page.keyboard.press('Backspace'); },
            real.slice(0, nul) + real.slice(nul + 1)],
        ];
        for (const [what, step, expected] of steps) {
          await step();
          const value = await listValue(page);
          assert.equal(value, shown(expected), what);
          const caret = await (await list(page)).evaluate((t) => [t.selectionStart, t.selectionEnd]);
          assert.equal(await copiedList(page), expected, what);
          await select(page, ...caret);
        }
        // Undo takes back the user's own edits, in what is shown and in what is copied alike.
        await page.keyboard.down('Control');
        await page.keyboard.press('z');
        await page.keyboard.up('Control');
        const undone = await listValue(page);
        assert.notEqual(undone, shown(steps.at(-1)[2]), 'undo changed the text');
        const copy = await copiedList(page);
        assert.equal(shown(copy), undone, 'the copy is what the list shows, characters for pictures');
        assert.ok(copy.startsWith(real.slice(0, nul)), 'the NULs before the edit are still NULs');
      } finally {
        await page.close();
      }
    });

    it('brings back by undo and redo the characters that deleted pictures stood for', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const real = listed(FIELDS);
        // From line 3's NUL to the real U+2400 after it: both show as the same picture.
        const start = real.indexOf('\0\n'), end = real.indexOf('\u2400\0') + 3;
        const deleted = real.slice(0, start) + real.slice(end);
        const chord = async (...keys) => {
          for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
          await page.keyboard.press(keys.at(-1));
          for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
        };
        await select(page, start, end);
        await page.keyboard.press('Delete');
        assert.equal(await copiedList(page), deleted);
        await (await list(page)).focus();
        await chord('Control', 'z');
        assert.equal(await listValue(page), shown(real), 'undo shows the text again');
        assert.equal(await copiedList(page), real, 'undo brings back the characters themselves');
        await chord('Control', 'Shift', 'Z');
        assert.equal(await listValue(page), shown(deleted), 'redo deletes again');
        assert.equal(await copiedList(page), deleted);
      } finally {
        await page.close();
      }
    });

    it('pastes a copy back as the characters the clipboard carried', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const real = listed(FIELDS);
        assert.equal(await copiedList(page), real);
        const end = real.length;
        await select(page, end, end);
        await page.keyboard.down('Control');
        await page.keyboard.press('v');
        await page.keyboard.up('Control');
        await page.waitForFunction((n) => document.querySelector('#client textarea').value.length > n, {}, end);
        // Firefox's clipboard itself drops NUL from text (a page's copy event cannot keep it there):
        // the paste then brings the rest, and the list holds exactly what came.
        const pasted = browserName === 'firefox' ? real.replaceAll('\0', '') : real;
        assert.equal(await listValue(page), shown(real + pasted));
        assert.equal(await copiedList(page), real + pasted);
      } finally {
        await page.close();
      }
    });

    // The pictures and the face's rarer letters come from faces the page adds once the window is
    // on screen: each must be there and load, or the list draws them in a system face.
    it('has its own faces for the control pictures and the rest of its letters', async () => {
      const page = await symbolfillWithControls(env);
      try {
        const statuses = await page.evaluate(() => Promise.all(['\u2400\u241F', '\u0100\u0490\u25A0'].map(
          async (text) => (await document.fonts.load('11px "DejaVu Sans"', text)).map((face) => face.status))));
        assert.deepEqual(statuses, [['loaded'], ['loaded']]);
      } finally {
        await page.close();
      }
    });
  });
}
