// The page's side of the web backend: what must stay in JavaScript (the
// events' listeners, the previous text of each list, the error box's focus),
// called from C++ as window.fillPage and calling it back through Module.
'use strict';

(() => {
  const root = document.documentElement;
  const program = document.currentScript.dataset.program;
  const lists = new Map();  // textarea -> { id, shown }: what the textarea showed after the last change
  let errorReturn = null;
  let clicking = false;       // a click's handler runs, or waits for its file
  const handOvers = new Set();  // lists whose lines go over once it is done
  const utf16 = new TextDecoder('utf-16le');

  // The window as the build made it from the program (premade.mjs), on screen
  // before the program has started, which takes its elements over in the
  // order it makes them.
  const windowElement = document.getElementById('window');
  const premade = [...document.querySelectorAll('#client > [data-made]')]
    .sort((a, b) => Number(a.dataset.made) - Number(b.dataset.made));
  let keepStartFocus = false;
  // The first paint's script (index.html): a click on the button before the
  // program could take it, and the window's mark of being on screen.
  const start = window.fillStart;
  // The faces only the list's text may need, which the first frame goes
  // without: Chromium makes a stand-in from the system's faces, at every style
  // pass, for each declared face it has not loaded. Added as FontFaces, since
  // Chromium makes all of a page's faces anew when its stylesheets change.
  const laterFaces = [['DejaVuSansMore', '@FILL_WEB_FACE_MORE_RANGE@'], ['FreeSansPictures', '@FILL_WEB_PICTURES_RANGE@']];
  for (const [file, range] of laterFaces)
    document.fonts.add(new FontFace('DejaVu Sans', `url("../fonts/${file}.woff2") format("woff2")`,
      { unicodeRange: range, display: 'block' }));
  const face = document.fonts.load('11px "DejaVu Sans"', 'Ag\u2400');

  const page = {
    program,

    // The element made for the program's next control, if it is one of the tag it asks for.
    take(tag) {
      const element = premade.shift();
      if (element && element.localName === tag) {
        delete element.dataset.made;
        return element;
      }
      // Another window than the build's: the program makes its own.
      element?.remove();
      for (const rest of premade.splice(0)) rest.remove();
      return null;
    },

    // The face's ascent plus descent at `px`, measured large and scaled: each
    // browser rounds the two to whole pixels its own way (Chromium 10 + 3 at
    // 11 px, Firefox 11 + 3), where the face's own proportion is one.
    textHeight(px, family) {
      const kMeasured = 1000;
      const context = document.createElement('canvas').getContext('2d');
      context.font = `${kMeasured}px ${family}`;
      const m = context.measureText('Ag');
      return (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) * px / kMeasured;
    },

    setIcon(width, height, rgba) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      let link = document.querySelector('link[rel="icon"]');
      if (!link) {
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
      }
      link.href = canvas.toDataURL('image/png');
    },

    showWindow(first) {
      for (const rest of premade.splice(0)) rest.remove();
      windowElement.hidden = false;
      windowElement.removeAttribute('aria-busy');
      // Where the user put the focus before the start, it stays: the start's
      // focus of the first control (focus below) passes it by.
      const kept = windowElement.contains(document.activeElement) && document.activeElement !== first;
      keepStartFocus = kept;
      if (first && !kept) first.focus();
      root.dataset.state = 'running';
      start.markShown();
      if (start.pendingClick) queueMicrotask(() => start.pendingClick.click());
    },

    ended() {
      document.getElementById('window').hidden = true;
      document.getElementById('ended').hidden = false;
      document.getElementById('restart').focus();
      root.dataset.state = 'ended';
    },

    focus(element) {
      if (keepStartFocus) {
        keepStartFocus = false;
        return;
      }
      element.focus();
    },

    // ---- The list ----

    bindList(area, id) {
      const list = { id, shown: area.value, selection: null };
      lists.set(area, list);
      // The selection the edit starts from. A picture of the text's own and
      // one that stands for a control character look the same, so the span
      // an edit changed is not to be guessed from the text alone where the
      // selection says where it is.
      const selected = () => { list.selection = [area.selectionStart, area.selectionEnd]; };
      area.addEventListener('beforeinput', selected);

      // Whether before's [from, to) became after's [from, after.length - (before.length - to)).
      const fits = (before, after, from, to) => {
        const kept = before.length - to;
        return from >= 0 && from <= to && to <= before.length && after.length - kept >= from &&
          before.startsWith(after.substring(0, from)) && before.endsWith(after.substring(after.length - kept));
      };
      // What lies between what the text still begins and ends with.
      const differing = (before, after) => {
        const common = Math.min(before.length, after.length);
        let from = 0;
        while (from < common && before.charCodeAt(from) === after.charCodeAt(from)) ++from;
        let kept = 0;
        while (kept < common - from &&
               before.charCodeAt(before.length - 1 - kept) === after.charCodeAt(after.length - 1 - kept)) ++kept;
        return [from, before.length - kept];
      };

      area.addEventListener('input', (event) => {
        const before = list.shown, after = area.value;
        const type = event.inputType || '';
        const candidates = [];
        if (list.selection && !type.startsWith('history')) {
          // The selection replaced, or beside a caret what a deletion took.
          const [start, end] = list.selection;
          const removed = before.length - after.length;
          const backward = [start - removed, start], forward = [start, start + removed];
          if (start !== end || removed <= 0) candidates.push([start, end]);
          else candidates.push(...(type.includes('Forward') ? [forward, backward] : [backward, forward]));
        }
        const span = candidates.find(([from, to]) => fits(before, after, from, to)) || differing(before, after);
        const [from, to] = span;
        list.shown = after;
        list.selection = null;
        Module.fillListEdited(id, from, to - from, after.substring(from, after.length - (before.length - to)),
                              type.startsWith('history'));
      });
      const copy = (event, cut) => {
        const from = area.selectionStart, to = area.selectionEnd;
        if (from === to) return;
        event.clipboardData.setData('text/plain', Module.fillListText(id, from, to));
        event.preventDefault();
        // As typing would delete it: one step that undo takes back. A
        // command sends no beforeinput.
        if (cut && !area.readOnly) {
          selected();
          document.execCommand('delete');
        }
      };
      area.addEventListener('copy', (event) => copy(event, false));
      area.addEventListener('cut', (event) => copy(event, true));
    },

    queueHandOver(id) {
      if (clicking) handOvers.add(id);
      else queueMicrotask(() => Module.fillHandOver(id));
    },

    // `units`: a view of the heap's UTF-16, read before anything can grow it.
    // A lone surrogate becomes U+FFFD, as the model's other ways out give it.
    listAppend(area, units) {
      const text = utf16.decode(units);
      const end = area.value.length;
      area.setRangeText(text, end, end, 'end');
      lists.get(area).shown = area.value;
      area.scrollTop = area.scrollHeight;
    },

    listClear(area) {
      area.value = '';
      lists.get(area).shown = '';
    },

    // What the model shows for [at, at + text.length), which the user's edit
    // put in as the characters they stand for.
    listShow(area, at, text) {
      area.setRangeText(text, at, at + text.length, 'preserve');
      lists.get(area).shown = area.value;
    },

    // ---- The button ----

    bindButton(button, id) {
      button.addEventListener('click', async () => {
        if (clicking) return;
        // A handler that reads a file waits for its pieces (the call then
        // gives a promise); its lines go over once it is done, in one insert.
        clicking = true;
        try {
          await Module.fillClick(id);
        } finally {
          clicking = false;
          for (const list of handOvers) Module.fillHandOver(list);
          handOvers.clear();
        }
        root.dataset.clicks = String(Number(root.dataset.clicks) + 1);
      });
    },

    // ---- The error box ----

    showError(title, message) {
      const dialog = document.getElementById('error');
      document.getElementById('error-title').textContent = title;
      document.getElementById('error-message').textContent = message;
      if (!dialog.open) {
        errorReturn = document.activeElement;
        dialog.showModal();
      }
      document.getElementById('error-ok').focus();
    },
  };
  window.fillPage = page;

  // While a click waits for its file the window takes no input, as a
  // window whose handler runs takes none: it is dropped rather than queued.
  for (const type of ['keydown', 'keypress', 'beforeinput', 'paste', 'cut', 'drop', 'mousedown', 'click', 'dblclick']) {
    windowElement.addEventListener(type, (event) => {
      if (!clicking) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }

  const dialog = document.getElementById('error');
  document.getElementById('error-ok').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    const back = errorReturn;
    errorReturn = null;
    if (back && back.isConnected) back.focus();
  });

  document.getElementById('close').addEventListener('click', () => {
    if (root.dataset.state === 'running') setTimeout(() => Module.fillClose());
  });
  document.getElementById('restart').addEventListener('click', () => location.reload());

  // ---- A program that cannot start ----

  // The page says it (index.html), without page.js too.
  const { failed, offline } = start;

  page.scriptFailed = (script) => failed('incomplete', `${script.getAttribute('src')}: not loaded${offline()}`);

  // The wasm fetched and compiled here rather than by the runtime, so that
  // each way it fails is told by name. A wrong type only costs the streaming
  // compile: the bytes are compiled as they are.
  function instantiateWasm(imports, receive) {
    const file = `${program}.wasm`;
    const compiled = fetch(file, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const type = (response.headers.get('content-type') || '').split(';')[0].trim();
      return type === 'application/wasm' ? WebAssembly.instantiateStreaming(response, imports)
        : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
    });
    compiled.then(({ instance, module }) => receive(instance, module),
      (e) => failed('incomplete', `${file}: ${e.message}${offline()}`));
    return {};
  }

  if (typeof WebAssembly !== 'object') failed('browser', 'WebAssembly: none');

  // The program starts once the face is loaded, so that it measures the face
  // it draws with, and once the window the build made is on screen, so that
  // its start does not hold that frame back. The face's load starts at the
  // top, beside the wasm's fetch and compile, not after them.
  window.Module = {
    preRun: [() => {
      Module.addRunDependency('font');
      Promise.allSettled([face, start.painted]).then(() => Module.removeRunDependency('font'));
    }],
    instantiateWasm,
    onAbort: (what) => failed(typeof WebAssembly === 'object' ? 'incomplete' : 'browser', String(what)),
    printErr: (text) => console.error(text),
  };
})();
