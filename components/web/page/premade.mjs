// Run at build time: starts the built program in node against a page that only
// records what it is told, and writes the program's page with the window the
// program made, so that the browser paints it at once; the program takes the
// elements over when it has started (page.js, take).
// The page's style goes into it too: a stylesheet of its own would hold the
// first paint back by a request (in Firefox some 20 ms on 127.0.0.1).
//   node premade.mjs PAGE.in PROGRAM.js PROGRAM.wasm FACE.ttf STYLE.css OUT.html
import fs from 'node:fs';
import vm from 'node:vm';

const [template, script, wasm, face, css, out] = process.argv.slice(2);

// The face's ascent plus descent as a fraction of its size, from its hhea and
// head tables, as the browsers' font boxes give it.
function faceHeight(file) {
  const font = fs.readFileSync(file);
  const tables = {};
  for (let i = 0, n = font.readUInt16BE(4); i < n; ++i) {
    const at = 12 + i * 16;
    tables[font.toString('latin1', at, at + 4)] = font.readUInt32BE(at + 8);
  }
  const unitsPerEm = font.readUInt16BE(tables.head + 18);
  return (font.readInt16BE(tables.hhea + 4) - font.readInt16BE(tables.hhea + 6)) / unitsPerEm;
}

const escapeText = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttribute = (s) => escapeText(s).replace(/"/g, '&quot;');

// Just enough of an element for what the backend does to one.
let made = 0;
class Element {
  constructor(tag) {
    this.tag = tag;
    this.attributes = new Map();
    this.properties = new Map();  // those the backend sets as properties, written as attributes
    this.styles = new Map();
    this.children = [];
    this.parent = null;
    this.text = '';
    const styles = this.styles;
    this.style = { setProperty: (name, value) => styles.set(name, value) };
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  appendChild(child) {
    child.remove();
    child.parent = this;
    this.children.push(child);
    return child;
  }
  insertBefore(child, before) {
    if (!before) return this.appendChild(child);
    child.remove();
    child.parent = this;
    this.children.splice(this.children.indexOf(before), 0, child);
    return child;
  }
  remove() {
    if (this.parent) this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
  append() {}
  after() {}
  focus() {}
  addEventListener() {}
  set textContent(text) { this.text = String(text); }
  set spellcheck(on) { this.properties.set('spellcheck', String(on)); }
  set type(type) { this.properties.set('type', type); }
  set value(value) { this.properties.set('value', value); }
  get value() { return this.properties.get('value') ?? ''; }
  set hidden(on) { this.isHidden = on; }

  html() {
    const attributes = [...this.attributes, ...this.properties];
    if (this.made) attributes.unshift(['data-made', String(this.made)]);
    if (this.styles.size) attributes.push(['style', [...this.styles].map(([k, v]) => `${k}: ${v};`).join(' ')]);
    const open = `<${this.tag}${attributes.map(([k, v]) => ` ${k}="${escapeAttribute(v)}"`).join('')}>`;
    return this.tag === 'input' ? open : `${open}${escapeText(this.text)}</${this.tag}>`;
  }
}

const byId = { window: new Element('div'), client: new Element('div'), caption: new Element('span') };
let title = '', shown = false;
const document = {
  getElementById: (id) => byId[id] ?? null,
  createElement: (tag) => Object.assign(new Element(tag), { made: ++made }),
  set title(text) { title = text; },
  currentScript: { src: '' },
  addEventListener() {},
  documentElement: Object.assign(new Element('html'), { dataset: {} }),
};
const program = script.replace(/^.*\//, '').replace(/\.js$/, '');
const height = faceHeight(face);
const fillPage = {
  program,
  textHeight: (px) => height * px,
  setIcon() {},
  take: () => null,
  bindList() {},
  bindButton() {},
  queueHandOver() {},
  listClear() {},
  showWindow() { shown = true; },
  focus() {},
};
const bytes = fs.readFileSync(wasm);
const Module = {
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(bytes, imports).then(({ instance, module }) => receive(instance, module));
    return {};
  },
  onAbort: (what) => { console.error(`${program}: ${what}`); process.exit(1); },
  printErr: (text) => console.error(text),
};
const context = vm.createContext({ document, fillPage, Module, navigator: {}, console, WebAssembly, setTimeout,
  clearTimeout, queueMicrotask, performance, TextDecoder, MutationObserver: class { observe() {} } });
context.window = context;
context.addEventListener = () => {};
context.self = context;
vm.runInContext(fs.readFileSync(script, 'utf8'), context, { filename: script });

const deadline = Date.now() + 30000;
(function written() {
  if (!shown) {
    if (Date.now() > deadline) { console.error(`${program}: no window shown`); process.exit(1); }
    setTimeout(written, 5);
    return;
  }
  const win = byId.window, client = byId.client;
  const style = (e) => [...e.styles].map(([k, v]) => `${k}: ${v};`).join(' ');
  let page = fs.readFileSync(template, 'utf8');
  const replace = (from, to) => {
    if (!page.includes(from)) { console.error(`${template}: no ${from}`); process.exit(1); }
    page = page.replace(from, to);
  };
  const sheet = fs.readFileSync(css, 'utf8').replace(/\/\*[^]*?\*\/\n?/g, '').replace(/\n\s*\n/g, '\n');
  replace('<link rel="stylesheet" href="page.css">', `<style>\n${sheet}</style>`);
  page = page.replace(/<title>[^<]*<\/title>/, `<title>${escapeText(title)}</title>`);
  replace('<div id="window" role="region" aria-labelledby="caption" aria-busy="true" hidden>',
    `<div id="window" role="region" aria-labelledby="caption" aria-busy="true" style="${escapeAttribute(style(win))}" hidden>`);
  replace('<span id="caption"></span>', `<span id="caption">${escapeText(byId.caption.text)}</span>`);
  replace('<div id="client"></div>', `<div id="client" style="${escapeAttribute(style(client))}">\n    `
    + `${client.children.map((c) => c.html()).join('\n    ')}\n  </div>`);
  // The comments and indents are for the sources' readers: the page is parsed
  // before its first paint without them (none of its text keeps a line's indent).
  page = page.replace(/<!--[^]*?-->\n/g, '').replace(/^[ \t]+/gm, '')
    .replace(/<script>[^]*?<\/script>/g, (script) => script.replace(/^\/\/.*\n/gm, ''));
  fs.writeFileSync(out, page);
  process.exit(0);
})();
