// The site's first page as a new user meets it: each program with its icon,
// its caption and its line, in Russian with English beside; the version; and
// headings, landmarks and languages as assistive technology reads them. The
// landmarks and headings are read from each browser's accessibility tree
// (Chromium's whole tree over its DevTools protocol, with its own audits;
// Firefox's through role queries), and the page is audited by a check of the
// project's own, which a fixture of known faults shows finding each.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PROGRAMS, WINDOWS, useBrowser, waitState } from '../lib/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The keys of a program's desktop entry, where its names and line are kept. */
function desktopEntry(program) {
  const text = fs.readFileSync(path.join(root, 'packaging/linux', `${program}.desktop`), 'utf8');
  return Object.fromEntries(text.split('\n').filter((l) => l.includes('=')).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
}

/** The changelog's newest entry: the version and the day of the release (UTC). */
function release() {
  const text = fs.readFileSync(path.join(root, 'packaging/linux/changelog'), 'utf8');
  const version = text.match(/^\S+ \(([^)]+)\)/)[1];
  const stamp = text.match(/^ -- .*? {2}(.+)$/m)[1];
  return { version, date: new Date(stamp).toISOString().slice(0, 10) };
}

/**
 * Runs in the page: what a careful reviewer with an accessibility checker
 * would flag, as short sentences; none for a page that passes.
 */
function audit() {
  const problems = [];
  const cyrillic = /[\u0400-\u04ff]/;
  const lang = (node) => (node.parentElement.closest('[lang]')?.lang ?? '').toLowerCase();
  const short = (text) => text.trim().replace(/\s+/g, ' ').slice(0, 40);

  if (document.documentElement.lang !== 'ru') problems.push(`the page's language is "${document.documentElement.lang}"`);
  if (!document.title.trim()) problems.push('the page has no title');

  // Landmarks as the ARIA mapping of HTML makes them.
  const sectioning = 'article, aside, main, nav, section';
  const landmark = (e) => {
    const role = e.getAttribute('role');
    if (role) return ['banner', 'main', 'contentinfo', 'navigation', 'complementary', 'region', 'search', 'form'].includes(role);
    const tag = e.localName;
    if (tag === 'header' || tag === 'footer') return !e.parentElement.closest(sectioning);
    if (tag === 'section') return e.hasAttribute('aria-labelledby') || e.hasAttribute('aria-label');
    return ['main', 'nav', 'aside'].includes(tag);
  };
  const mains = [...document.querySelectorAll('main, [role="main"]')];
  if (mains.length !== 1) problems.push(`${mains.length} main landmarks`);
  for (const [tag, role] of [['header', 'banner'], ['footer', 'contentinfo']]) {
    const found = [...document.querySelectorAll(`${tag}, [role="${role}"]`)].filter(landmark);
    if (found.length > 1) problems.push(`${found.length} ${role} landmarks`);
  }

  // Every text shown lies in a landmark, is in the language it is marked
  // with, and stands out from what is behind it (WCAG AA).
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim() || !node.parentElement.checkVisibility()) continue;
    let inLandmark = false;
    for (let e = node.parentElement; e && !inLandmark; e = e.parentElement) inLandmark = landmark(e);
    if (!inLandmark) problems.push(`"${short(node.textContent)}" is outside every landmark`);
    const text = node.textContent;
    const latinWords = (text.match(/[A-Za-z]{2,}/g) ?? []).length;
    if (!cyrillic.test(text) && latinWords >= 3 && !lang(node).startsWith('en')) {
      problems.push(`"${short(text)}" is English marked "${lang(node)}"`);
    }
    if (cyrillic.test(text) && !lang(node).startsWith('ru')) problems.push(`"${short(text)}" is Russian marked "${lang(node)}"`);
    const ratio = contrast(node.parentElement);
    const style = getComputedStyle(node.parentElement);
    const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
    const needed = size >= 24 || (bold && size >= 18.66) ? 3 : 4.5;
    if (ratio < needed) problems.push(`"${short(text)}" has a contrast of ${ratio.toFixed(2)}, under ${needed}`);
  }

  // Headings: one h1 first, no level skipped, none empty.
  const headings = [...document.querySelectorAll('h1, h2, h3, h4, h5, h6, [role="heading"]')];
  const level = (h) => Number(h.getAttribute('aria-level') ?? h.localName.slice(1));
  if (headings.filter((h) => level(h) === 1).length !== 1) problems.push(`${headings.filter((h) => level(h) === 1).length} headings of level 1`);
  headings.forEach((h, i) => {
    const previous = i ? level(headings[i - 1]) : 0;
    if (level(h) > previous + 1) problems.push(`heading "${short(h.textContent)}" of level ${level(h)} follows level ${previous}`);
    if (!h.textContent.trim()) problems.push('an empty heading');
  });

  // Pictures say what they are or say they are decoration; links have names.
  for (const img of document.images) if (!img.hasAttribute('alt')) problems.push(`the picture ${img.getAttribute('src')} has no alt`);
  for (const a of document.querySelectorAll('a[href]')) {
    const name = a.getAttribute('aria-label') ?? (a.textContent + [...a.querySelectorAll('img')].map((i) => i.alt).join(''));
    if (!name.trim()) problems.push(`the link to ${a.getAttribute('href')} has no name`);
  }
  const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
  for (const id of new Set(ids.filter((id, i) => ids.indexOf(id) !== i))) problems.push(`the id "${id}" is used twice`);
  for (const e of document.querySelectorAll('[aria-labelledby]')) {
    for (const id of e.getAttribute('aria-labelledby').split(/\s+/)) if (!document.getElementById(id)) problems.push(`aria-labelledby names no "${id}"`);
  }
  return problems;

  // The contrast of an element's text against what its nearest painted
  // ancestor paints, the worst colour of a gradient.
  function contrast(element) {
    const colours = (text) => [...text.matchAll(/rgba?\(([^)]+)\)/g)].map((m) => m[1].split(/[ ,/]+/).map(Number));
    const luminance = ([r, g, b]) => {
      const c = [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    let behind = [[255, 255, 255]];
    for (let e = element; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.backgroundImage !== 'none' && colours(style.backgroundImage).length) { behind = colours(style.backgroundImage); break; }
      const [colour] = colours(style.backgroundColor);
      if (colour && (colour.length < 4 || colour[3] > 0)) { behind = [colour]; break; }
    }
    const fore = luminance(colours(getComputedStyle(element).color)[0]);
    return Math.min(...behind.map((b) => {
      const [hi, lo] = [fore, luminance(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    }));
  }
}

// A page with one of each fault the audit is for, and what it says of them.
const FAULTY = `<!DOCTYPE html><html lang="en"><head><title> </title></head><body>
<p>Outside of every landmark.</p>
<main>
  <h1>Первый</h1><h1>Второй</h1>
  <h3>Skipped a level</h3>
  <h2></h2>
  <p lang="ru">This is English text.</p>
  <p style="color:#999;background:#fff">Серый на белом</p>
  <img src="x.png">
  <a href="there/"></a>
  <span id="twice">Раз</span><span id="twice">Два</span>
  <section aria-labelledby="nowhere"><p>Раздел</p></section>
</main></body></html>`;
const FAULTS = [
  'the page\'s language is "en"',
  'the page has no title',
  '"Outside of every landmark." is outside every landmark',
  '"Первый" is Russian marked "en"',
  '"Второй" is Russian marked "en"',
  '"This is English text." is English marked "ru"',
  '"Серый на белом" is Russian marked "en"',
  '"Серый на белом" has a contrast of 2.85, under 4.5',
  '"Раз" is Russian marked "en"',
  '"Два" is Russian marked "en"',
  '"Раздел" is Russian marked "en"',
  '2 headings of level 1',
  'heading "Skipped a level" of level 3 follows level 1',
  'an empty heading',
  'the picture x.png has no alt',
  'the link to there/ has no name',
  'the id "twice" is used twice',
  'aria-labelledby names no "nowhere"',
];

/** Chromium's tree, not ignored nodes, each with its role, name, level and landmark. */
async function chromiumTree(page) {
  const cdp = await page.createCDPSession();
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    // In the page's order: depth first from the root, as a reader goes.
    const ordered = [];
    const visit = (n) => { ordered.push(n); for (const id of n.childIds ?? []) if (byId.has(id)) visit(byId.get(id)); };
    visit(nodes.find((n) => !n.parentId));
    return ordered.filter((n) => !n.ignored).map((n) => ({
      role: n.role?.value, name: n.name?.value ?? '',
      level: n.properties?.find((p) => p.name === 'level')?.value.value,
      // The nearest landmark above it, ignored nodes passed through.
      landmark: (() => {
        for (let p = byId.get(n.parentId); p; p = byId.get(p.parentId)) {
          if (!p.ignored && ['banner', 'main', 'contentinfo', 'navigation', 'complementary', 'region'].includes(p.role?.value)) return p.role.value;
        }
        return null;
      })(),
    }));
  } finally {
    await cdp.detach();
  }
}

/** The issues Chromium's own audits hold for the page, and those its forms check finds. */
async function chromiumIssues(page) {
  const cdp = await page.createCDPSession();
  const issues = [];
  cdp.on('Audits.issueAdded', ({ issue }) => issues.push(issue));
  try {
    // Enabling sends every issue collected so far before it answers.
    await cdp.send('Audits.enable');
    const { formIssues } = await cdp.send('Audits.checkFormsIssues');
    return [...issues, ...formIssues].map((i) => `${i.code}: ${JSON.stringify(i.details).slice(0, 200)}`);
  } finally {
    await cdp.detach();
  }
}

const HEADINGS = [
  [1, 'Программы заполнения списка Fill programs'],
  [2, 'Программы Programs'],
  ...PROGRAMS.map((p) => [3, `${WINDOWS[p].caption} ${desktopEntry(p).Name}`]),
  [2, 'Установка и работа без сети Install, and use offline'],
];

export function suite(browserName) {
  const env = useBrowser(browserName);

  async function firstPage() {
    const page = await env.browser.newPage();
    page.setDefaultTimeout(15000);
    await page.goto(`${env.origin}/index.html`);
    await page.waitForFunction(() => [...document.images].every((i) => i.complete), { polling: 20 });
    return page;
  }

  describe(`the site's first page (${browserName})`, () => {
    it('shows each program with its icon, its caption and its line, in Russian with English beside', async () => {
      const page = await firstPage();
      try {
        const items = await page.$$eval('li.program', (lis) => lis.map((li) => {
          const a = li.querySelector('a'), img = a.querySelector('img');
          return {
            href: a.href, link: a.textContent.trim(),
            english: [...li.querySelectorAll('[lang="en"]')].map((e) => e.textContent.trim()),
            russian: [...li.querySelectorAll('p:not([lang])')].map((e) => e.textContent.trim()),
            icon: { src: img.src, natural: [img.naturalWidth, img.naturalHeight], shown: [img.width, img.height] },
          };
        }));
        assert.deepEqual(items.map((i) => i.href), PROGRAMS.map((p) => `${env.origin}/${p}/`));
        for (const [i, program] of PROGRAMS.entries()) {
          const entry = desktopEntry(program), item = items[i];
          assert.equal(item.link, WINDOWS[program].caption, program);
          assert.equal(item.english[0], entry.Name, program);
          // The program's own picture, which its page and manifest use, at twice its size.
          assert.deepEqual(item.icon, { src: `${env.origin}/${program}/icon-32.png`, natural: [32, 32], shown: [64, 64] }, program);
          if (program === 'letterfill') {
            // On a page the file is the one the user gives, not the desktop's in the home folder.
            assert.doesNotMatch(item.russian[0], /домашн/);
            assert.match(item.russian[0], /выберете или перетащите на окно/);
            assert.match(item.english[1], /choose or drop onto the window/);
          } else {
            assert.deepEqual([item.russian[0], item.english[1]], [`${entry['Comment[ru]']}.`, `${entry.Comment}.`], program);
          }
          // The link is found by its caption as its name, and only it.
          assert.equal((await page.$$(`::-p-aria([name="${WINDOWS[program].caption}"][role="link"])`)).length, 1, program);
        }
      } finally {
        await page.close();
      }
    });

    it('says how to install a program as an app and that it then runs offline, and the version', async () => {
      const page = await firstPage();
      try {
        const section = await page.$('::-p-aria([name="Установка и работа без сети Install, and use offline"][role="region"])');
        assert.ok(section, 'the section on installing');
        const text = await section.evaluate((s) => s.textContent.replace(/\s+/g, ' '));
        assert.match(text, /установить как приложение/);
        assert.match(text, /работает без сети/);
        assert.match(text, /installed as an app/);
        assert.match(text, /runs with no network/);
        const { version, date } = release();
        const [footer] = await page.$$('::-p-aria([role="contentinfo"])');
        const said = await footer.evaluate((f) => ({
          ru: f.querySelector('p').firstChild.textContent.replace(/\s+/g, ' ').trim(),
          en: f.querySelector('[lang="en"]').textContent.replace(/\s+/g, ' ').trim(),
        }));
        assert.deepEqual(said, { ru: `Версия ${version}, ${date}.`, en: `Version ${version}, ${date}.` });
      } finally {
        await page.close();
      }
    });

    it('Tab reaches the programs\' links in order and Enter opens each program', async () => {
      const page = await firstPage();
      try {
        for (const [i, program] of PROGRAMS.entries()) {
          for (let k = 0; k <= i; ++k) await page.keyboard.press('Tab');
          assert.equal(await page.evaluate(() => document.activeElement.textContent.trim()), WINDOWS[program].caption);
          await page.keyboard.press('Enter');
          await page.waitForFunction((p) => location.pathname === `/${p}/`, { polling: 20 }, program);
          await waitState(page, 'running');
          assert.equal(await page.$eval('#caption', (c) => c.textContent), WINDOWS[program].caption);
          await page.goto(`${env.origin}/index.html`);
        }
      } finally {
        await page.close();
      }
    });

    it('a click on a program\'s icon opens the program, as one on its caption does', async () => {
      const page = await firstPage();
      try {
        for (const program of PROGRAMS) {
          await page.click(`li.program img[src="${program}/icon-32.png"]`);
          await page.waitForFunction((p) => location.pathname === `/${p}/`, { polling: 20 }, program);
          await waitState(page, 'running');
          await page.goto(`${env.origin}/index.html`);
        }
      } finally {
        await page.close();
      }
    });

    it('is in Russian on every page of the site', async () => {
      const page = await firstPage();
      try {
        for (const address of ['index.html', ...PROGRAMS.map((p) => `${p}/index.html`)]) {
          await page.goto(`${env.origin}/${address}`);
          assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru', address);
        }
      } finally {
        await page.close();
      }
    });

    it('passes the audit of landmarks, headings, languages, contrast, pictures and links', async () => {
      const page = await firstPage();
      try {
        assert.deepEqual(await page.evaluate(audit), []);
      } finally {
        await page.close();
      }
    });

    it('the audit finds each fault of a page made with them', async () => {
      const page = await env.browser.newPage();
      try {
        await page.setContent(FAULTY);
        assert.deepEqual((await page.evaluate(audit)).sort(), [...FAULTS].sort());
      } finally {
        await page.close();
      }
    });

    it('the browser\'s accessibility tree has one banner, main and contentinfo, the headings in order, and all text in them', async () => {
      const page = await firstPage();
      try {
        if (browserName === 'chromium') {
          const tree = await chromiumTree(page);
          const landmarks = tree.filter((n) => ['banner', 'main', 'contentinfo', 'region'].includes(n.role));
          assert.deepEqual(landmarks.map((n) => [n.role, n.name]), [
            ['banner', ''], ['main', ''], ['region', 'Программы Programs'],
            ['region', 'Установка и работа без сети Install, and use offline'], ['contentinfo', '']]);
          assert.deepEqual(tree.filter((n) => n.role === 'heading').map((n) => [n.level, n.name]), HEADINGS);
          const loose = tree.filter((n) => n.role === 'StaticText' && n.name.trim() && !n.landmark);
          assert.deepEqual(loose.map((n) => n.name), [], 'text outside every landmark');
          assert.deepEqual(tree.filter((n) => n.role === 'link').map((n) => n.name), PROGRAMS.map((p) => WINDOWS[p].caption));
          assert.deepEqual(tree.filter((n) => n.role === 'image'), [], 'the icons are decoration beside their captions');
          assert.deepEqual(await chromiumIssues(page), [], 'Chromium\'s own audits');
        } else {
          const found = async (role) => page.$$(`::-p-aria([role="${role}"])`);
          const [banners, mains, infos] = [await found('banner'), await found('main'), await found('contentinfo')];
          assert.deepEqual([banners.length, mains.length, infos.length], [1, 1, 1]);
          const headings = await Promise.all((await found('heading')).map((h) => h.evaluate((e) => [
            Number(e.getAttribute('aria-level') ?? e.localName.slice(1)), e.textContent.replace(/\s+/g, ' ').trim()])));
          assert.deepEqual(headings, HEADINGS);
          // Every text of the page lies inside an element Firefox gives a landmark's role.
          const loose = await page.evaluate((...landmarks) => {
            const out = [];
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let n = walker.nextNode(); n; n = walker.nextNode()) {
              if (n.textContent.trim() && !landmarks.some((l) => l.contains(n))) out.push(n.textContent.trim());
            }
            return out;
          }, ...banners, ...mains, ...infos);
          assert.deepEqual(loose, [], 'text outside every landmark');
          const links = await Promise.all((await found('link')).map((l) => l.evaluate((e) => e.textContent.trim())));
          assert.deepEqual(links, PROGRAMS.map((p) => WINDOWS[p].caption));
          assert.deepEqual(await found('img'), [], 'the icons are decoration beside their captions');
        }
      } finally {
        await page.close();
      }
    });
  });
}
