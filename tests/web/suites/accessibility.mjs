// The page as assistive technology meets it: each control's role and name in
// the browser's accessibility tree, and the error box as an alert dialog
// named by its title and described by its message. Each browser's whole tree
// is read: Chromium's over its DevTools protocol, Firefox's in its parent
// process through its accessibility service, in the chrome scope that
// --remote-allow-system-access opens to WebDriver BiDi.
import { before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { PROGRAMS, WINDOWS, control, fill, openProgram, setField, shown, listed, useBrowser } from '../lib/harness.mjs';

// Each browser's own names of the roles: the kinds of control, the error box, the page.
const ROLES = {
  chromium: { list: 'textbox', field: 'textbox', button: 'button', box: 'alertdialog', page: 'RootWebArea' },
  firefox: { list: 'entry', field: 'entry', button: 'pushbutton', box: 'dialog', page: 'document' },
};

/** Chromium's tree: the not ignored nodes, as {role, name, description, value, multiline, focused, modal}. */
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

/**
 * Runs in Firefox's browser window (chrome scope): the tree of the tab showing
 * url, from its document down, in the same form as chromiumTree's, each node
 * with the ARIA role the page gave it (xmlRoles); null where no tab shows url.
 */
function firefoxWindowTree(url) {
  const service = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
  // A closed test's tab on the same page may still be on its way out.
  const frame = gBrowser.browsers.filter((b) => b.currentURI.spec === url && !gBrowser.getTabForBrowser(b)?.closing)
    .map((b) => service.getAccessibleFor(b)).find((f) => f?.firstChild);
  if (!frame) return null;
  const nodes = [];
  const walk = (node) => {
    const state = {}, extra = {};
    node.getState(state, extra);
    const states = [...service.getStringStates(state.value, extra.value)];
    let xmlRoles = '';
    try { xmlRoles = node.attributes.getStringProperty('xml-roles'); } catch { /* none given */ }
    nodes.push({ role: service.getStringRole(node.role), name: node.name ?? '', description: node.description ?? '',
      value: node.value, multiline: states.includes('multi line'), focused: states.includes('focused'),
      modal: states.includes('modal'), xmlRoles });
    for (let i = 0; i < node.childCount; i++) walk(node.getChildAt(i));
  };
  walk(frame.firstChild);
  return JSON.stringify(nodes);
}

/** Evaluates expression in each of Firefox's browser windows (chrome scope); gives the first string result. */
async function inFirefoxWindows(browser, expression) {
  const connection = browser.connection;
  const { result: { contexts } } = await connection.send('browsingContext.getTree', { 'moz:scope': 'chrome' });
  for (const { context } of contexts) {
    const { result } = await connection.send('script.evaluate',
      { expression, target: { context }, awaitPromise: false });
    if (result.type === 'exception') throw new Error(`in Firefox's window: ${result.exceptionDetails.text}`);
    if (result.result.type === 'string') return result.result.value;
  }
  return null;
}

/**
 * Starts Firefox's accessibility service, as an assistive technology present
 * from the start does: a page's focus is then reported as the page sets it,
 * where a service started later takes the document for the focus.
 */
function startFirefoxAccessibility(browser) {
  return inFirefoxWindows(browser,
    "Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService), 'started'");
}

/** Firefox's tree of the page, as firefoxWindowTree gives it. */
async function firefoxTree(page) {
  const nodes = await inFirefoxWindows(page.browser(), `(${firefoxWindowTree})(${JSON.stringify(page.url())})`);
  return nodes ? JSON.parse(nodes) : [];
}

/**
 * The tree once condition holds of it, or as it is at the deadline, for the
 * assertions to report: Firefox's parent process gets the page's changes a
 * little after the page makes them, seconds after on a loaded machine.
 */
async function tree(page, browserName, condition = () => true, timeout = 30000) {
  const read = browserName === 'chromium' ? chromiumTree : firefoxTree;
  const deadline = Date.now() + timeout;
  for (;;) {
    const nodes = await read(page);
    if (condition(nodes) || Date.now() > deadline) return nodes;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function errorBox(page) {
  await (await control(page, 'Заполнить')).click();
  // The page's focus on the box's button first: the tree is read for what the page has done.
  await page.waitForFunction(() => document.getElementById('error').open
    && document.activeElement?.id === 'error-ok' && document.hasFocus());
}

export function suite(browserName) {
  const env = useBrowser(browserName, browserName === 'firefox' ? { args: ['--remote-allow-system-access'] } : {});
  const roles = ROLES[browserName];
  const someFocus = (nodes) => nodes.some((n) => n.focused && n.role !== roles.page);

  describe(`accessibility (${browserName})`, () => {
    if (browserName === 'firefox') before(() => startFirefoxAccessibility(env.browser));

    for (const program of PROGRAMS) {
      const { controls } = WINDOWS[program];
      const expected = controls.map((c) => ({ role: roles[c.kind], name: c.label }));

      it(`names each control of ${program} with its role`, async () => {
        const page = await openProgram(env, program);
        try {
          const nodes = await tree(page, browserName, someFocus);
          const labels = new Set(expected.map((c) => c.name));
          const found = nodes.filter((n) => [roles.field, roles.button].includes(n.role) && labels.has(n.name));
          assert.deepEqual(found.map(({ role, name }) => ({ role, name })), expected);
          assert.deepEqual(found.map((n) => n.multiline), controls.map((c) => c.kind === 'list'));
          assert.deepEqual(nodes.filter((n) => n.focused && n.role !== roles.page).map((n) => n.name), ['Список']);
          assert.ok(nodes.some((n) => n.role === roles.button && n.name === 'Закрыть'), 'the close button');
          // The queries a test or a tool makes by role and name find the same controls, the elements
          // shown; after the tree, as below.
          for (const [i, { name }] of expected.entries()) {
            const role = { list: 'textbox', field: 'textbox', button: 'button' }[controls[i].kind];
            const elements = await page.$$(`::-p-aria([name="${name}"][role="${role}"])`);
            assert.equal(elements.length, 1, `${role} "${name}"`);
            const tag = await elements[0].evaluate((e) => e.tagName.toLowerCase());
            assert.equal(tag, { list: 'textarea', field: 'input', button: 'button' }[controls[i].kind]);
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
        const text = shown(listed(fields));
        const list = (nodes) => nodes.find((n) => n.role === roles.list && n.name === 'Список');
        const node = list(await tree(page, browserName, (nodes) => list(nodes)?.value === text));
        assert.equal(node?.value, text);
        // The element found by its role and name holds the same text (after the tree, as below).
        const found = await page.waitForSelector('::-p-aria([name="Список"][role="textbox"])');
        assert.equal(await found.evaluate((t) => t.value), text);
      } finally {
        await page.close();
      }
    });

    it('meets the error box as an alert dialog named by its title and described by its message', async () => {
      const page = await openProgram(env, 'letterfill');
      try {
        // The tab's process may have started its accessibility after the page set its focus, and
        // then takes the document for the focus until the focus moves: the box is opened once the
        // tree reports the list's focus, as an assistive technology present from the start has it.
        await tree(page, browserName, someFocus);
        await errorBox(page);
        const { title } = WINDOWS.letterfill;
        const nodes = await tree(page, browserName, (nodes) => nodes.some((n) => n.focused && n.name === 'OK'));
        const box = nodes.filter((n) => n.role === roles.box);
        assert.deepEqual(box.map(({ name, description, modal }) => ({ name, description, modal })),
          [{ name: title, description: 'File not found.', modal: true }]);
        // Firefox's role for it is a dialog, with the page's alertdialog beside it.
        if (browserName === 'firefox') assert.equal(box[0].xmlRoles, 'alertdialog');
        assert.deepEqual(nodes.filter((n) => n.focused && n.role !== roles.page).map((n) => [n.role, n.name]),
          [[roles.button, 'OK']]);
        // The window behind it is out of the tree while the box is modal.
        assert.equal(nodes.some((n) => n.name === 'Список'), false, 'the list hidden behind the box');
        // The queries a test or a tool makes by role and name find the box and its button. They come
        // after the tree: in Firefox, the page's tree was seen to leave the parent process for good a
        // second or two after such a query (WebDriver BiDi's accessibility locator), on a loaded machine.
        const dialogs = await page.$$(`::-p-aria([name="${title}"][role="alertdialog"])`);
        assert.equal(dialogs.length, 1);
        assert.equal(await dialogs[0].evaluate((d) => d.id), 'error');
        assert.equal((await page.$$('::-p-aria([name="OK"][role="button"])')).length, 1);
      } finally {
        await page.close();
      }
    });
  });
}
