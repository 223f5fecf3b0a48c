// Drive C of the page, kept file by file. The program works on a folder of
// emscripten's in-memory file system; each change it makes there (a file written
// and then committed or closed, a delete, a rename, a new folder) is stored alone
// before its DOS call returns, in IndexedDB or in a folder the user picked, and a
// store that fails is that DOS call's error. Before the program looks names up,
// what another tab stored is brought in. Where the browser keeps nothing, the
// drive lives in memory and the page says so.
'use strict';

const zebStore = (() => {
  const OK = 0, FULL = 1, FAULT = 2;  // a store's outcome, as page.cpp maps it to errno
  const DB_NAME = 'zeb-drive', FILES = 'files', STAMPS = 'stamps';
  const MAX_FILE = 8 * 1024 * 1024;   // a picked folder's larger files stay out of the drive
  const NOT_AS_STORED = Symbol('not as stored');
  const EVENTS = ['refresh', 'written', 'removed', 'renamed', 'folder'];  // pc::MirrorEvent

  const failureOf = (e) => (e && e.name === 'QuotaExceededError' ? FULL : FAULT);
  let stampCount = 0;
  const tabId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const newStamp = () => `${tabId}:${++stampCount}`;

  function request(req) {
    return new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = (e) => { e.preventDefault(); reject(req.error); };
    });
  }

  // ---- IndexedDB: one record a file or folder, keyed by its path in upper case ------

  // One transaction, settled only when it is complete (on the disk: strict) or aborted.
  function transact(db, mode, body) {
    return new Promise((resolve, reject) => {
      let tx, result;
      try {
        tx = db.transaction([FILES, STAMPS], mode, { durability: 'strict' });
      } catch (e) {
        reject(e);  // the database was closed: storage removed
        return;
      }
      tx.oncomplete = () => resolve(result);
      tx.onabort = () => reject(tx.error || new DOMException('the store was aborted', 'AbortError'));
      try {
        body(tx.objectStore(FILES), tx.objectStore(STAMPS), (v) => { result = v; });
      } catch (e) {
        try { tx.abort(); } catch (_) { /* already over */ }
        reject(e);
      }
    });
  }

  // Every stamp of the store, by key, to `then`.
  function stampsOf(stamps, then) {
    const k = stamps.getAllKeys();
    const s = stamps.getAll();
    s.onsuccess = () => then(new Map(k.result.map((key, i) => [key, s.result[i]])));
  }
  const under = (key) => IDBKeyRange.bound(key + '/', key + '/\uffff');

  async function openBrowser() {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    const open = indexedDB.open(DB_NAME, 1);  // Firefox with cookies blocked throws here
    let fresh = false;
    open.onupgradeneeded = () => {
      fresh = true;
      open.result.createObjectStore(FILES);
      open.result.createObjectStore(STAMPS);
    };
    open.onblocked = () => {};
    const db = await request(open);
    let gone = false;
    db.onversionchange = () => db.close();
    db.onclose = () => { gone = true; };
    const backend = {
      kind: 'browser',
      get gone() { return gone; },
      load() {
        return transact(db, 'readonly', (files, stamps, done) => {
          const out = [];
          const f = files.openCursor();
          f.onsuccess = () => {
            const c = f.result;
            if (c) { out.push({ key: c.key, ...c.value }); c.continue(); return; }
            stampsOf(stamps, (byKey) => {
              for (const r of out) r.stamp = byKey.get(r.key);
              done(out);
            });
          };
        });
      },
      stamps() {
        return transact(db, 'readonly', (files, stamps, done) => stampsOf(stamps, done));
      },
      get(keys) {
        return transact(db, 'readonly', (files, stamps, done) => {
          const out = [];
          let answered = 0;
          for (const key of keys) {
            const f = files.get(key);
            const s = stamps.get(key);
            s.onsuccess = () => {
              if (f.result) out.push({ key, ...f.result, stamp: s.result });
              if (++answered === keys.length) done(out);
            };
          }
        });
      },
      // What goes first (folder and all inside), then what comes (records whole),
      // in one transaction: the store holds all of it or none.
      write(puts, removes) {
        const stamped = new Map();
        return transact(db, 'readwrite', (files, stamps, done) => {
          for (const { key } of removes) {
            for (const s of [files, stamps]) {
              s.delete(key);
              s.delete(under(key));
            }
          }
          for (const r of puts) {
            const stamp = newStamp();
            files.put({ name: r.name, dir: r.dir, data: r.data }, r.key);
            stamps.put(stamp, r.key);
            stamped.set(r.key, stamp);
          }
          done(stamped);
        });
      },
    };
    if (fresh) await takeOver(backend);
    await backend.stamps();  // a store that cannot even be read is no store
    return backend;
  }

  // The page once kept drive C with emscripten's IDBFS (a database named after
  // the mount point): its files come along on the first visit with this store.
  async function takeOver(backend) {
    if (indexedDB.databases && !(await indexedDB.databases()).some((d) => d.name === '/c')) return;
    const old = await new Promise((resolve) => {
      let open;
      try { open = indexedDB.open('/c'); } catch (e) { resolve(null); return; }
      open.onupgradeneeded = () => open.transaction.abort();  // there was none: make none
      open.onsuccess = () => resolve(open.result);
      open.onerror = (e) => { e.preventDefault(); resolve(null); };
    });
    if (!old) return;
    try {
      if (!old.objectStoreNames.contains('FILE_DATA')) return;
      const tx = old.transaction('FILE_DATA', 'readonly');
      const store = tx.objectStore('FILE_DATA');
      const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
      const puts = [];
      keys.forEach((path, i) => {
        if (typeof path !== 'string' || !path.startsWith('/c/')) return;
        const name = path.slice(3);
        const dir = (values[i].mode & 0o170000) === 0o040000;
        puts.push({ key: name.toUpperCase(), name, dir, data: dir ? null : new Uint8Array(values[i].contents) });
      });
      if (puts.length) await backend.write(puts, []);
    } finally {
      old.close();
    }
  }

  // ---- a folder the user picked (File System Access) --------------------------------

  function folderBackend(root) {
    async function dirOf(parts, create) {
      let dir = root;
      for (const p of parts) dir = await dir.getDirectoryHandle(p, { create });
      return dir;
    }
    async function walk(dir, prefix, out) {
      for await (const entry of dir.values()) {
        const name = prefix + entry.name;
        if (entry.kind === 'directory') {
          out.push({ key: name.toUpperCase(), name, dir: true, data: null });
          await walk(entry, name + '/', out);
        } else {
          const file = await entry.getFile();
          if (file.size > MAX_FILE) continue;
          out.push({ key: name.toUpperCase(), name, dir: false, data: new Uint8Array(await file.arrayBuffer()) });
        }
      }
      return out;
    }
    return {
      kind: 'folder',
      name: root.name,
      load: () => walk(root, '', []),
      stamps: async () => null,  // what others change in the folder is read at the next start
      async write(puts, removes) {
        // The new first, whole (the browser puts a written file in place only at
        // its close), then the old goes: nothing is removed before what replaces it is there.
        const stamped = new Map();
        for (const r of puts) {
          const parts = r.name.split('/');
          const leaf = parts.pop();
          const dir = await dirOf(parts, true);
          if (r.dir) {
            await dir.getDirectoryHandle(leaf, { create: true });
          } else {
            const w = await (await dir.getFileHandle(leaf, { create: true })).createWritable();
            try {
              await w.write(r.data);
              await w.close();
            } catch (e) {
              await w.abort().catch(() => {});
              throw e;
            }
          }
          stamped.set(r.key, newStamp());
        }
        for (const { key, name } of removes) {
          if (stamped.has(key)) continue;  // a new spelling of the same name
          const parts = name.split('/');
          const leaf = parts.pop();
          try {
            await (await dirOf(parts, false)).removeEntry(leaf, { recursive: true });
          } catch (e) {
            if (e.name !== 'NotFoundError') throw e;
            await root.values().next();  // gone already, unless the folder itself is
          }
        }
        return stamped;
      },
    };
  }

  const memoryBackend = {
    kind: 'memory',
    load: async () => [],
    stamps: async () => null,
    write: async (puts) => new Map(puts.map((r) => [r.key, newStamp()])),
  };

  // ---- the drive of one run: emscripten's folder, mirrored ---------------------------

  let backend = memoryBackend;
  let note = '';         // what the page must say about where drive C is kept
  let drive = null;      // the mounted drive of the current instance
  let chain = Promise.resolve();
  let pending = 0;
  const channel = (() => {
    try {
      return new BroadcastChannel(DB_NAME);
    } catch (e) {
      return null;  // Firefox with site data blocked: no other tab keeps anything either
    }
  })();
  const hooks = { report: () => {}, changed: () => {}, busy: () => false };

  // Store operations one after another, across tabs too where the browser can
  // lock: two saves of one file both complete, the later one whole.
  function queue(fn) {
    pending++;
    const p = chain.then(fn);
    chain = p.catch(() => {}).finally(() => { pending--; });
    return p;
  }
  function locked(kind, fn) {
    if (kind === 'memory' || !navigator.locks) return fn();
    let entered = false;
    // Site data blocked: no lock either (and no other tab shares the store).
    return navigator.locks.request(DB_NAME, () => { entered = true; return fn(); })
      .catch((e) => { if (entered) throw e; return fn(); });
  }

  function mountDrive(FS, rootPath) {
    const kept = backend;  // this run's store, whatever the next one uses
    const known = new Map();  // key -> stamp of the stored copy the folder holds
    const rel = (path) => path.slice(rootPath.length + 1);
    const pathOfFd = (fd) => FS.getPath(FS.getStream(fd).node);
    const entry = (dirFd, name) => pathOfFd(dirFd) + '/' + name;
    const inDrive = (path) => path.startsWith(rootPath + '/');

    // The entry of a folder spelt as `name` is, in any case; null when none.
    function child(dir, name) {
      const want = name.toUpperCase();
      for (const n of FS.readdir(dir)) if (n !== '.' && n !== '..' && n.toUpperCase() === want) return n;
      return null;
    }
    function lookup(key) {
      let path = rootPath;
      for (const part of key.split('/')) {
        const n = FS.isDir(FS.stat(path).mode) ? child(path, part) : null;
        if (!n) return null;
        path += '/' + n;
      }
      return path;
    }
    // Open in this tab (a file, or one inside a folder): left as the program has it.
    function busy(path) {
      return FS.streams.some((s) => {
        if (!s || !s.node || FS.isDir(s.node.mode)) return false;
        const p = FS.getPath(s.node);
        return p === path || p.startsWith(path + '/');
      });
    }
    function drop(path) {
      const st = FS.lstat(path);
      if (FS.isDir(st.mode)) {
        for (const n of FS.readdir(path)) if (n !== '.' && n !== '..') drop(path + '/' + n);
        FS.rmdir(path);
      } else {
        FS.unlink(path);
      }
    }
    function place(r) {
      const parts = r.name.split('/');
      const leaf = parts.pop();
      let dir = rootPath;
      for (const p of parts) {
        const n = child(dir, p);
        if (!n) FS.mkdir(dir + '/' + p);
        dir += '/' + (n || p);
      }
      const had = child(dir, leaf);
      if (had && (had !== leaf || FS.isDir(FS.lstat(dir + '/' + had).mode) !== !!r.dir)) {
        if (r.dir) return;  // a folder keeps what it holds; only the spelling differs
        drop(dir + '/' + had);
      }
      if (r.dir) {
        if (!child(dir, leaf)) FS.mkdir(dir + '/' + leaf);
      } else {
        FS.writeFile(dir + '/' + leaf, r.data);
      }
    }
    // A path and everything under it, as records to store whole.
    function records(path) {
      const out = [];
      const add = (p) => {
        const name = rel(p);
        const st = FS.lstat(p);
        if (FS.isDir(st.mode)) {
          out.push({ key: name.toUpperCase(), name, dir: true, data: null });
          for (const n of FS.readdir(p)) if (n !== '.' && n !== '..') add(p + '/' + n);
        } else if (FS.isFile(st.mode)) {
          out.push({ key: name.toUpperCase(), name, dir: false, data: FS.readFile(p) });
        }
      };
      add(path);
      return out;
    }
    // The known keys at or under `key`: a folder and all it holds.
    const knownUnder = (key) => [...known.keys()].filter((k) => k === key || k.startsWith(key + '/'));
    const forget = (key) => { for (const k of knownUnder(key)) known.delete(k); };

    // Brings in what the store holds and this folder does not, but for what is open here.
    async function refresh() {
      const stamps = await kept.stamps();
      if (!stamps) return false;
      const changed = [...stamps].filter(([k, s]) => known.get(k) !== s).map(([k]) => k);
      const gone = [...known.keys()].filter((k) => !stamps.has(k));
      if (!changed.length && !gone.length) return false;
      const recs = changed.length ? await kept.get(changed) : [];
      recs.sort((a, b) => a.key.length - b.key.length);  // folders before what they hold
      let any = false;
      for (const r of recs) {
        const path = lookup(r.key);
        if (path && busy(path)) continue;
        place(r);
        known.set(r.key, r.stamp);
        any = true;
      }
      for (const k of gone.sort((a, b) => b.length - a.length)) {
        const path = lookup(k);
        if (path && busy(path)) continue;
        if (path) drop(path);
        known.delete(k);
        any = true;
      }
      return any;
    }

    async function store(putPaths, removePaths) {
      const puts = putPaths.filter(inDrive).flatMap(records);
      const removes = removePaths.filter(inDrive).map((p) => ({ key: rel(p).toUpperCase(), name: rel(p) }));
      if (!puts.length && !removes.length) return OK;
      try {
        const stamped = await locked(kept.kind, () => kept.write(puts, removes));
        for (const { key } of removes) forget(key);
        for (const [key, stamp] of stamped) known.set(key, stamp);
        if (channel) channel.postMessage({ stored: [...stamped.keys(), ...removes.map((r) => r.key)] });
        return OK;
      } catch (e) {
        console.error(e);
        // Not as stored any more: the next refresh puts back what is, a removed
        // folder with all it held.
        for (const { key } of puts) known.set(key, NOT_AS_STORED);
        for (const { key } of removes) for (const k of [key, ...knownUnder(key)]) known.set(k, NOT_AS_STORED);
        hooks.report(failureText(kept, e, [...puts, ...removes].map((r) => r.name)));
        return failureOf(e);
      }
    }

    const self = {
      // A path of the drive by its DOS name, found as DOS finds it (any case); null when absent.
      lookup,
      async load() {
        const recs = await kept.load();
        recs.sort((a, b) => a.key.length - b.key.length);
        for (const r of recs) {
          place(r);
          known.set(r.key, r.stamp);
        }
      },
      refresh: () => queue(refresh),
      // pc::MirrorEvent from the DOS calls, through page.cpp: 0 kept, 1 full, 2 failed.
      // Never rejects: the program's wait must end in an answer.
      mirror(event, a, name, b, name2) {
        const kind = EVENTS[event];
        const change = {
          written: () => store([pathOfFd(a)], []),
          removed: () => store([], [entry(a, name)]),
          renamed: () => store([entry(b, name2)], [entry(a, name)]),
          folder: () => store([entry(a, name)], []),
        }[kind];
        if (kind === 'refresh') return queue(refresh).then(() => OK, (e) => { console.error(e); return OK; });
        if (!change) return Promise.resolve(FAULT);
        return queue(change).catch((e) => { console.error(e); return FAULT; });
      },
      // A file the page itself wrote.
      async saved(path) {
        if ((await queue(() => store([path], []))) !== OK) {
          await queue(refresh).catch(() => {});
          throw new Error(`${rel(path)} 没有保存`);
        }
      },
    };
    return self;
  }

  function failureText(kept, e, names) {
    const what = names.join(', ');
    if (kept.kind === 'folder') {
      if (e.name === 'NotFoundError') return `文件夹 “${kept.name}” 已不在了: ${what} 没能写入`;
      if (e.name === 'NotAllowedError' || e.name === 'SecurityError')
        return `浏览器不再允许写入文件夹 “${kept.name}”: ${what} 没能写入 (请再选择这个文件夹)`;
    }
    if (failureOf(e) === FULL) return `存储空间满了: ${what} 没能保存, 保留的是原来的内容`;
    if (kept.gone) return `浏览器里的存储被清除了: ${what} 没能保存 (envset 再运行时从空的 C 盘开始)`;
    return `存储出错 (${e.message}): ${what} 没能保存, 保留的是原来的内容`;
  }

  // ---- which store --------------------------------------------------------------------

  // The picked folder's handle is kept, so that the next visit can ask for it again.
  async function handles(mode, f) {
    const open = indexedDB.open('zeb-page', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('handles');
    const db = await request(open);
    try {
      const tx = db.transaction('handles', mode);
      const r = await request(f(tx.objectStore('handles')));
      await new Promise((resolve, reject) => {
        tx.oncomplete = resolve;
        tx.onabort = () => reject(tx.error);
      });
      return r;
    } finally {
      db.close();
    }
  }
  const savedFolder = async () => { try { return await handles('readonly', (s) => s.get('folder')); } catch (e) { return undefined; } };
  const keepFolder = (h) => handles('readwrite', (s) => (h ? s.put(h, 'folder') : s.delete('folder'))).catch(() => {});

  async function openBrowserOrMemory() {
    try {
      backend = await openBrowser();
      note = '';
    } catch (e) {
      console.warn(`drive C in memory: ${e.name}: ${e.message}`);
      backend = memoryBackend;
      const full = e.name === 'QuotaExceededError';
      note = (full ? '浏览器给本站的存储空间不够打开 C 盘' : '这个浏览器不让本站保存数据') +
        ': C 盘只在内存里, 关闭或重新载入页面后什么都不会留下。' +
        (full ? '要保留, 请在浏览器里给本站更多存储空间' : '要保留, 请在浏览器的网站设置里允许本站保存数据 (Cookie 和网站数据)') +
        ('showDirectoryPicker' in window ? ', 或者选择一个文件夹作为 C 盘' : '') +
        ', 或者在离开前下载 ZEB.DEF。';
    }
  }
  let next = null;  // the store the next instance mounts, once another is chosen

  if (channel) {
    channel.onmessage = () => {
      if (!drive || hooks.busy()) return;  // the program's next lookup brings it in
      drive.refresh().then((any) => { if (any) hooks.changed(); }, () => {});
    };
  }
  window.addEventListener('beforeunload', (e) => {
    if (!pending && !hooks.busy()) return;
    e.preventDefault();
    e.returnValue = '';  // C 盘还在保存
  });

  return {
    hooks,
    get kind() { return backend.kind; },
    get folderName() { return backend.name; },
    get note() { return note; },
    savedFolder,
    // The drive of the last visit: its folder when the browser still lets the
    // page write there, else the browser's store. The folder's handle when it must be asked for again.
    async start() {
      const handle = await savedFolder();
      if (handle && handle.queryPermission && (await handle.queryPermission({ mode: 'readwrite' })) === 'granted') {
        backend = folderBackend(handle);
        return null;
      }
      await openBrowserOrMemory();
      return handle || null;
    },
    // For the next instance: the running one keeps its store to its end.
    useFolder(handle, keep) {
      next = async () => {
        backend = folderBackend(handle);
        note = '';
        if (keep) await keepFolder(handle);
      };
    },
    useBrowser(forget) {
      next = async () => {
        if (forget) await keepFolder(null);
        await openBrowserOrMemory();
      };
    },
    // The folder of a new instance, filled from the store.
    async mount(FS, rootPath) {
      if (next) {
        const choose = next;
        next = null;
        await queue(choose);
      }
      if (backend.gone) await queue(openBrowserOrMemory);  // cleared: what the browser keeps now
      FS.mkdir(rootPath);
      drive = mountDrive(FS, rootPath);
      await queue(() => drive.load());
      return drive;
    },
    idle: () => chain,
  };
})();
