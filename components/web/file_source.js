// The program's text file on a page, which cannot read the user's disk by
// path: the one file the user gives, through the file input beside the window
// or by dropping it onto the window, bound to the path the label names. The
// layer's reader (text_file_web.cpp) reads it at each click, from its start,
// a piece at a time: only the piece being read is held outside the heap.
//
// Where the browser has the File System Access API (Chromium), the file's
// handle is kept, so that each click reads the file as it is now on disk, and
// it is remembered across reloads (IndexedDB holds handles). Elsewhere the
// File the page was given is read at each click; a browser that refuses it
// once it has changed (Chromium's NotReadableError) gets a message that says
// so. An emscripten JS library: only a program that reads a file links it.

mergeInto(LibraryManager.library, {
  $FillFile__postset: 'FillFile.install();',
  $FillFile: {
    path: 'C:\\f1.txt',
    // The Windows system error codes the layer's messages are chosen by.
    codes: {notFound: 2, accessDenied: 5, readFault: 30, changed: 1006, outOfMemory: -1},
    source: null,     // {handle: FileSystemFileHandle} or {file: File}
    restored: null,   // the promise of the handle remembered from before
    readers: null,    // by id: made in install(), as the library keeps no objects but functions
    lastReader: 0,

    install: function() {
      FillFile.readers = new Map();
      if (typeof document === 'undefined') return;
      const bar = document.createElement('div');
      bar.id = 'file-bar';
      const label = document.createElement('label');
      label.htmlFor = 'file';
      label.textContent = 'Файл "' + FillFile.path + '":';
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'file';
      bar.append(label, ' ', input);
      const window_ = document.getElementById('window');
      if (window_) window_.after(bar); else document.body.appendChild(bar);
      FillFile.input = input;
      // The file goes with the window once the program has ended.
      const root = document.documentElement;
      new MutationObserver(function() { bar.hidden = root.dataset.state === 'ended'; })
        .observe(root, {attributes: true, attributeFilter: ['data-state']});

      // The picker gives a handle where the browser has one to give; a file
      // given to the input otherwise (or by a test's driver) is read as a File.
      input.addEventListener('click', function(event) {
        if (typeof showOpenFilePicker !== 'function') return;
        event.preventDefault();
        showOpenFilePicker().then(function(handles) {
          FillFile.chooseHandle(handles[0]);
        }, function() {});  // cancelled: the file stays what it was
      });
      input.addEventListener('change', function() {
        if (input.files.length) FillFile.choose({file: input.files[0]}, true);
      });

      // A file dropped onto the window; a drop anywhere else on the page is
      // refused rather than let the browser leave the program to show it.
      const onWindow = function(event) {
        return event.target instanceof Element && event.target.closest('#window') !== null;
      };
      document.addEventListener('dragover', function(event) {
        event.preventDefault();
        if (event.dataTransfer) event.dataTransfer.dropEffect = onWindow(event) ? 'copy' : 'none';
      });
      document.addEventListener('drop', function(event) {
        event.preventDefault();
        if (!onWindow(event) || !event.dataTransfer) return;
        const item = Array.from(event.dataTransfer.items).find(function(i) { return i.kind === 'file'; });
        if (!item) return;
        // Both asked for while the drop lasts: the items go once it is over.
        const handle = typeof item.getAsFileSystemHandle === 'function' ? item.getAsFileSystemHandle() : null;
        const file = item.getAsFile();
        if (file) FillFile.choose({file: file}, true);
        if (handle) {
          handle.then(function(h) {
            if (h && h.kind === 'file') FillFile.chooseHandle(h);
          }, function() {});
        }
      });

      FillFile.restored = FillFile.remembered().then(function(handle) {
        if (handle && !FillFile.source) FillFile.choose({handle: handle}, false);
      }, function() {});
    },

    chooseHandle: function(handle) {
      FillFile.choose({handle: handle}, true);
      handle.getFile().then(FillFile.show, function() {});
    },

    choose: function(source, remember) {
      FillFile.source = source;
      if (source.file) FillFile.show(source.file);
      // After a reload only the handle's name is known until a click is let read it.
      else FillFile.show(new File([], source.handle.name));
      if (remember) FillFile.remember(source.handle || null);
    },

    // The input shows the name of the file the program reads, however it was given.
    show: function(file) {
      if (FillFile.input.files.length === 1 && FillFile.input.files[0] === file) return;
      try {
        const transfer = new DataTransfer();
        transfer.items.add(file);
        FillFile.input.files = transfer.files;
      } catch (e) {}
    },

    // ---- The handle kept across reloads ----

    database: function() {
      return new Promise(function(resolve, reject) {
        if (typeof indexedDB === 'undefined' || typeof FileSystemFileHandle === 'undefined') {
          reject(new Error('no handles to keep'));
          return;
        }
        const request = indexedDB.open('fill-files', 1);
        request.onupgradeneeded = function() { request.result.createObjectStore('handles'); };
        request.onsuccess = function() { resolve(request.result); };
        request.onerror = function() { reject(request.error); };
      });
    },

    // The handle stored, or none; a File is not stored, as IndexedDB would keep
    // a copy of its bytes as they were.
    remember: function(handle) {
      FillFile.database().then(function(db) {
        const store = db.transaction('handles', 'readwrite').objectStore('handles');
        if (handle) store.put(handle, FillFile.path); else store.delete(FillFile.path);
      }, function() {});
    },

    remembered: function() {
      return FillFile.database().then(function(db) {
        return new Promise(function(resolve) {
          const request = db.transaction('handles').objectStore('handles').get(FillFile.path);
          request.onsuccess = function() { resolve(request.result || null); };
          request.onerror = function() { resolve(null); };
        });
      });
    },

    // ---- Reading ----

    codeOf: function(error) {
      switch (error && error.name) {
        case 'NotFoundError': return FillFile.codes.notFound;
        case 'NotAllowedError': case 'SecurityError': return FillFile.codes.accessDenied;
        case 'NotReadableError': return FillFile.codes.changed;
        case 'RangeError': case 'QuotaExceededError': return FillFile.codes.outOfMemory;
        default: return FillFile.codes.readFault;
      }
    },

    // The file as it is now: a handle's file read anew, after the user has let
    // the page read it (which a click may ask for); a File as it was given.
    current: async function() {
      if (FillFile.restored) await FillFile.restored;
      const source = FillFile.source;
      if (!source) throw FillFile.named('NotFoundError');  // none given
      if (source.file) return source.file;
      const handle = source.handle;
      let state = await handle.queryPermission({mode: 'read'});
      if (state === 'prompt') state = await handle.requestPermission({mode: 'read'});
      if (state !== 'granted') throw FillFile.named('NotAllowedError');
      const file = await handle.getFile();
      FillFile.show(file);
      return file;
    },

    open: async function(path) {
      // Windows paths: one case, either separator.
      const same = function(p) { return p.replace(/\//g, '\\').toLowerCase(); };
      if (same(path) !== same(FillFile.path)) return {code: FillFile.codes.notFound};
      try {
        const file = await FillFile.current();
        const id = ++FillFile.lastReader;
        // The browser's stream reads the file as it is now, in pieces of its
        // choosing (a slice would stop at the size the File was given with).
        FillFile.readers.set(id, {file: file, stream: file.stream().getReader(), piece: null, at: 0, ended: false});
        return {code: 0, id: id};
      } catch (error) {
        return {code: FillFile.codeOf(error)};
      }
    },

    fetch: async function(id) {
      const reader = FillFile.readers.get(id);
      try {
        const next = await reader.stream.read();
        reader.ended = next.done;
        reader.piece = next.done ? null : next.value;
        reader.at = 0;
        return 0;
      } catch (error) {
        // A stream's failure says nothing of its cause (a TypeError); a read
        // of one byte tells a changed file from one that is gone.
        const code = FillFile.codeOf(error instanceof DOMException ? error : await FillFile.cause(reader.file));
        // The same file chosen again is then a change of the input's, which
        // gives the page the file as it is now.
        if (code === FillFile.codes.changed && FillFile.source && FillFile.source.file) FillFile.input.value = '';
        return code;
      }
    },

    cause: async function(file) {
      try {
        const probe = await file.slice(0, 1).arrayBuffer();
        // Chromium reads a slice of a file that is gone as empty (a File's
        // size there is the file's now: 0).
        return probe.byteLength === 0 ? FillFile.named('NotFoundError') : null;
      } catch (error) {
        // Firefox aborts the read of a file that is gone.
        return error.name === 'AbortError' ? FillFile.named('NotFoundError') : error;
      }
    },

    named: function(name) {
      const error = new Error(name);
      error.name = name;
      return error;
    },

    // Bytes of the piece held; 0 at the end of the file, -1 when a piece is to be fetched.
    take: function(id, buffer, size) {
      const reader = FillFile.readers.get(id);
      if (reader.ended) return 0;
      if (!reader.piece || reader.at === reader.piece.length) return -1;
      const n = Math.min(size, reader.piece.length - reader.at);
      HEAPU8.set(reader.piece.subarray(reader.at, reader.at + n), buffer);
      reader.at += n;
      return n;
    },

    close: function(id) {
      const reader = FillFile.readers.get(id);
      FillFile.readers.delete(id);
      if (reader && !reader.ended) reader.stream.cancel().catch(function() {});
    },
  },

  fill_file_open__deps: ['$FillFile'],
  fill_file_open: function(path, size, idOut) {
    return Asyncify.handleAsync(async function() {
      const opened = await FillFile.open(UTF8ToString(path, size));
      if (opened.code === 0) HEAP32[idOut >> 2] = opened.id;
      return opened.code;
    });
  },

  fill_file_fetch__deps: ['$FillFile'],
  fill_file_fetch: function(id) {
    return Asyncify.handleAsync(function() { return FillFile.fetch(id); });
  },

  fill_file_take__deps: ['$FillFile'],
  fill_file_take: function(id, buffer, size) {
    return FillFile.take(id, buffer, size);
  },

  fill_file_close__deps: ['$FillFile'],
  fill_file_close: function(id) {
    FillFile.close(id);
  },
});
