// The error box, as letterfill shows it when it has no file: a modal alert
// dialog with the application's title and the exception's message, closed by
// its OK from the keyboard or the mouse, after which the program runs on.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { WINDOWS, clicks, control, focused, list, listValue, openProgram, useBrowser } from '../lib/harness.mjs';

const { title: TITLE } = WINDOWS.letterfill;
const MESSAGE = 'File not found.';

const isOpen = (page) => page.$eval('#error', (d) => d.open && d.checkVisibility());

async function openBox(page, how = 'keyboard') {
  if (how === 'keyboard') {
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Заполнить');
    await page.keyboard.press('Enter');
  } else {
    await (await control(page, 'Заполнить')).click();
  }
  await page.waitForFunction(() => document.getElementById('error').open);
}

const CLOSERS = [
  ['Enter', (page) => page.keyboard.press('Enter')],
  ['Space', (page) => page.keyboard.press(' ')],
  ['Escape', (page) => page.keyboard.press('Escape')],
  ['a click on OK', (page) => page.click('#error-ok')],
];

export function suite(browserName) {
  const env = useBrowser(browserName);

  describe(`the error box (${browserName})`, () => {
    it('is a modal alert dialog titled by the application, with the message and its OK focused', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        await page.keyboard.type('typed');
        await openBox(page);
        const box = await page.$eval('#error', (d) => ({
          role: d.getAttribute('role'),
          modal: d.matches(':modal'),
          title: document.getElementById(d.getAttribute('aria-labelledby'))?.textContent.trim(),
          message: document.getElementById(d.getAttribute('aria-describedby'))?.textContent.trim(),
          buttons: [...d.querySelectorAll('button, input[type=button], [role=button]')].map((b) => b.textContent.trim()),
          shownTitle: d.querySelector('#error-title').checkVisibility(),
          shownMessage: d.querySelector('#error-message').innerText.trim(),
        }));
        assert.deepEqual(box, { role: 'alertdialog', modal: true, title: TITLE, message: MESSAGE, buttons: ['OK'],
          shownTitle: true, shownMessage: MESSAGE });
        assert.equal(await focused(page), 'error-ok');
        assert.equal(await listValue(page), 'typed', 'nothing appended');
      } finally {
        await page.close();
      }
    });

    for (const [what, close] of CLOSERS) {
      it(`closes at ${what}, gives the focus back, and the program runs on`, async () => {
        const page = await openProgram(env, 'letterfill');
        try {
          await openBox(page);
          // Every press of the fill button from here on.
          await page.$eval('#client button', (b) => {
            window.__pressed = 0;
            b.addEventListener('click', () => { window.__pressed += 1; }, true);
          });
          await close(page);
          await page.waitForFunction(() => !document.getElementById('error').open);
          assert.equal(await focused(page), 'Заполнить', 'the focus back where it was');
          assert.equal(await listValue(page), '');
          // Running on: the list takes typing, and the next click fails the same way.
          await (await list(page)).focus();
          await page.keyboard.type('дальше');
          assert.equal(await listValue(page), 'дальше');
          // Keys come in order: once the typing is in, the key that closed the box
          // has done all it did, and it pressed nothing else: no second box.
          assert.equal(await page.evaluate(() => window.__pressed), 0, 'the closing key pressed the button');
          assert.equal(await isOpen(page), false);
          await openBox(page, 'mouse');
          assert.equal(await page.$eval('#error-message', (e) => e.textContent.trim()), MESSAGE);
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => !document.getElementById('error').open);
          assert.equal(await focused(page), 'Заполнить');
          assert.equal(await listValue(page), 'дальше');
        } finally {
          await page.close();
        }
      });
    }

    it('leaves nothing else usable while it is open', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        await openBox(page, 'mouse');
        const before = await clicks(page);
        // The mouse on the list, the fill button and the close button.
        for (const target of ['#client textarea', '#client button', '#close']) {
          const box = await (await page.$(target)).boundingBox();
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        }
        await page.keyboard.type('abc');
        assert.equal(await isOpen(page), true);
        assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'running');
        assert.equal(await clicks(page), before);
        assert.equal(await listValue(page), '');
        // Tab reaches nothing on the page outside the box (past its OK it may go to the browser's own controls).
        for (let i = 0; i < 4; ++i) {
          await page.keyboard.press('Tab');
          const inside = await page.evaluate(() => document.getElementById('error').contains(document.activeElement)
            || document.activeElement === document.body || document.activeElement === null);
          assert.equal(inside, true, `Tab ${i + 1} left the box for ${await focused(page)}`);
        }
        // Past the page, keys may stay with the browser's own controls: OK by the mouse.
        await page.click('#error-ok');
        await page.waitForFunction(() => !document.getElementById('error').open);
        assert.equal(await focused(page), 'Заполнить');
      } finally {
        await page.close();
      }
    });
  });
}
