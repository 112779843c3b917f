// The page as assistive technology meets it: each control's role and name in
// the browser's accessibility tree, and the error box as an alert dialog
// named by its title and described by its message. Chromium's whole tree is
// read over its DevTools protocol; Firefox's through accessible-name queries.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { PROGRAMS, WINDOWS, fill, openProgram, setField, shown, listed, useBrowser } from '../lib/harness.mjs';

const ROLES = { list: 'textbox', field: 'textbox', button: 'button' };

/** Chromium's tree: the named, not ignored nodes, as {role, name, description, value, multiline, focused}. */
async function chromiumTree(page) {
  const cdp = await page.createCDPSession();
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes.filter((n) => !n.ignored).map((n) => {
      const property = (key) => n.properties?.find((p) => p.name === key)?.value.value;
      return { role: n.role?.value, name: n.name?.value ?? '', description: n.description?.value ?? '',
        value: n.value?.value, multiline: property('multiline') ?? false, focused: property('focused') ?? false,
        modal: property('modal') ?? false };
    });
  } finally {
    await cdp.detach();
  }
}

async function errorBox(page) {
  await (await page.waitForSelector('::-p-aria([name="Заполнить"][role="button"])')).click();
  await page.waitForFunction(() => document.getElementById('error').open);
}

export function suite(browserName) {
  const env = useBrowser(browserName);

  describe(`accessibility (${browserName})`, () => {
    for (const program of PROGRAMS) {
      const expected = WINDOWS[program].controls.map((c) => ({ role: ROLES[c.kind], name: c.label }));

      it(`names each control of ${program} with its role`, async () => {
        const page = await openProgram(env, program);
        try {
          if (browserName === 'chromium') {
            const tree = await chromiumTree(page);
            const labels = new Set(expected.map((c) => c.name));
            const controls = tree.filter((n) => ['textbox', 'button'].includes(n.role) && labels.has(n.name));
            assert.deepEqual(controls.map(({ role, name }) => ({ role, name })), expected);
            assert.deepEqual(controls.map((n) => n.multiline), expected.map((c, i) => WINDOWS[program].controls[i].kind === 'list'));
            assert.deepEqual(controls.filter((n) => n.focused).map((n) => n.name), ['Список']);
            assert.ok(tree.some((n) => n.role === 'button' && n.name === 'Закрыть'), 'the close button');
          } else {
            // Each query finds exactly its one control, the element the window shows.
            for (const [i, { role, name }] of expected.entries()) {
              const found = await page.$$(`::-p-aria([name="${name}"][role="${role}"])`);
              assert.equal(found.length, 1, `${role} "${name}"`);
              const tag = await found[0].evaluate((e) => e.tagName.toLowerCase());
              assert.equal(tag, { list: 'textarea', field: 'input', button: 'button' }[WINDOWS[program].controls[i].kind]);
            }
            assert.equal((await page.$$('::-p-aria([name="Закрыть"][role="button"])')).length, 1, 'the close button');
          }
        } finally {
          await page.close();
        }
      });
    }

    it('gives the list its text as shown, control pictures included', async () => {
      const page = await openProgram(env, 'symbolfill');
      try {
        const fields = ['Ёж', 'a\0b', '', '\x1b', 'z'];
        for (const [i, t] of fields.entries()) await setField(page, `Символ ${i + 1}`, t);
        await fill(page);
        const found = await page.waitForSelector('::-p-aria([name="Список"][role="textbox"])');
        assert.equal(await found.evaluate((t) => t.value), shown(listed(fields)));
        if (browserName === 'chromium') {
          const node = (await chromiumTree(page)).find((n) => n.name === 'Список');
          assert.equal(node.value, shown(listed(fields)));
        }
      } finally {
        await page.close();
      }
    });

    it('meets the error box as an alert dialog named by its title and described by its message', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        await errorBox(page);
        const { title } = WINDOWS.letterfill;
        const dialogs = await page.$$(`::-p-aria([name="${title}"][role="alertdialog"])`);
        assert.equal(dialogs.length, 1);
        assert.equal(await dialogs[0].evaluate((d) => d.id), 'error');
        assert.equal((await page.$$('::-p-aria([name="OK"][role="button"])')).length, 1);
        if (browserName === 'chromium') {
          const tree = await chromiumTree(page);
          const box = tree.filter((n) => n.role === 'alertdialog');
          assert.deepEqual(box.map(({ name, description, modal }) => ({ name, description, modal })),
            [{ name: title, description: 'File not found.', modal: true }]);
          assert.deepEqual(tree.filter((n) => n.focused && n.role !== 'RootWebArea').map((n) => [n.role, n.name]), [['button', 'OK']]);
          // The window behind it is out of the tree while the box is modal.
          assert.equal(tree.some((n) => n.name === 'Список'), false, 'the list hidden behind the box');
        }
      } finally {
        await page.close();
      }
    });
  });
}
