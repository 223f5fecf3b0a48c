// The page around envset.wasm: the canvas, the keyboard and input method, drive C
// and the machine line. The program itself runs in zeb_run (page.cpp); when it
// waits for a key it asks here for events and sleeps until one comes.
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const ctx = canvas.getContext('2d', { alpha: false });
const keys = $('keys');
const params = new URLSearchParams(location.search);
// The machine profile's fixed date (as ZEBPC_DATE), for runs that must repeat;
// envset refuses one it cannot read.
const fixedDate = params.get('date') || '';

const DRIVE = '/c';
// Every run of envset gets a fresh instance of the program, as DOS would load it
// afresh: the compiled code is kept, memory and file system are new.
let M = null;
let FS = null, IDBFS = null, MEMFS = null;
const O_ACCMODE = 3;

// What the page shows and tests read.
const zeb = {
  interactiveMs: 0,   // first time the program waited for a key, ms after navigation
  state: 'loading',   // loading, running, ended, failed
  runs: 0,
  waiting: false,     // the program waits for a key now
  compositions: 0,    // texts the input method committed
  eventsPushed: 0,    // events for the program, and those it has taken
  eventsTaken: 0,
  beeps: 0,
  layouts: 0,         // times the canvas was drawn at a size
  caret: null,        // the program's text cursor in canvas pixels, or null
  live: '',           // what the live region said last, lines apart
  picture: null,      // the screen at 640 wide, as ZEBPC_SNAPSHOT writes it
  driveKind: '',      // browser or folder
  readFile: (name) => readDriveFile(name),
  flushed: () => drive.idle(),
};
window.zeb = zeb;

// ---- events for the program -----------------------------------------------------

const events = [];
let wake = null;
let powerOff = false;

function push(e) {
  zeb.eventsPushed++;
  events.push(e);
  if (wake) { const w = wake; wake = null; w(); }
}

const keyboard = zebKeys(keys, canvas, push);
const screenText = zebText(canvas, $('live'), keys, keyboard, () => M);

// The PC speaker's beep: a square wave of about 900 Hz for a tenth of a second.
let audio = null;
function beep() {
  zeb.beeps++;
  try {
    audio = audio || new AudioContext();
    const osc = audio.createOscillator();
    osc.type = 'square';
    osc.frequency.value = 900;
    const gain = audio.createGain();
    gain.gain.value = 0.1;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    osc.stop(audio.currentTime + 0.1);
  } catch (e) {
    // no sound on this machine: the beep is silent
  }
}

// ---- the screen ----------------------------------------------------------------

// The screen as the program left it (what the PNG button saves), and the canvas
// in device pixels: the program scales it (host/frame.cpp) to a whole multiple of
// 640 x 480 where one fits, else to the largest 4:3 that does, by area. The
// canvas's CSS size is its device size, placed on whole device pixels.
const picture = document.createElement('canvas');
zeb.picture = picture;
const stage = $('stage');
let image = null;

function fillImage(img, rgb) {
  const px = img.data;
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    px[j] = rgb[i];
    px[j + 1] = rgb[i + 1];
    px[j + 2] = rgb[i + 2];
    px[j + 3] = 255;
  }
}

function present(ptr, width, height) {
  picture.width = width;
  picture.height = height;
  const pctx = picture.getContext('2d', { alpha: false });
  const img = pctx.createImageData(width, height);
  fillImage(img, M.HEAPU8.subarray(ptr, ptr + width * height * 3));
  pctx.putImageData(img, 0, 0);
}

// The room for the canvas in device pixels: the page's width, the viewport's
// height below the header.
function roomOf(dpr) {
  const top = stage.getBoundingClientRect().top + window.scrollY;
  const w = document.documentElement.clientWidth;
  const h = Math.max(1, window.innerHeight - Math.ceil(top));
  return { w: Math.max(1, Math.floor(w * dpr + 1e-6)), h: Math.max(1, Math.floor(h * dpr + 1e-6)) };
}

// The fewest device pixels that make a whole number of 1/64 and of 1/60 CSS pixel.
function gridStep(dpr) {
  const whole = (v) => Math.abs(v - Math.round(v)) < 1e-6;
  for (let m = 1; m <= 64; m++) if (whole(m * 64 / dpr) && whole(m * 60 / dpr)) return m;
  return 1;
}

let placed = { x: 0, y: 0, dpr: 1 };  // where the canvas sits in the stage, CSS pixels

function drawScaled(ptr, width, height) {
  if (canvas.width !== width || canvas.height !== height || !image) {
    canvas.width = width;
    canvas.height = height;
    image = ctx.createImageData(width, height);
  }
  fillImage(image, M.HEAPU8.subarray(ptr, ptr + width * height * 3));
  ctx.putImageData(image, 0, 0);
  const dpr = window.devicePixelRatio || 1;
  const room = roomOf(dpr);
  // Centred, its corner on a whole device pixel of the screen. Layout counts in
  // 1/64 CSS pixel (Chromium) or 1/60 (Firefox): the corner goes on a device
  // pixel that is a whole number of both (every fifth at 125 %), else the edge
  // pixels blend with the page behind. The size the browser snaps to whole pixels.
  const step = gridStep(dpr);
  const top = stage.getBoundingClientRect().top + window.scrollY;
  const x = Math.floor((room.w - width) / 2 / step) * step / dpr;
  const y = Math.ceil(top * dpr / step - 1e-6) * step / dpr - top;
  Object.assign(canvas.style, { width: width / dpr + 'px', height: height / dpr + 'px', left: x + 'px', top: y + 'px' });
  stage.style.height = (y + height / dpr) + 'px';
  placed = { x, y, dpr };
  zeb.layouts++;
}

function placeCaret(shown, x, y, w, h) {
  zeb.caret = shown ? { x, y, w, h } : null;
  const d = placed.dpr;
  keyboard.caret(shown ? { x: placed.x + x / d, y: placed.y + y / d, w: w / d, h: h / d } : null);
}

function layout() {
  if (!M) return;
  const room = roomOf(window.devicePixelRatio || 1);
  M._zeb_show(room.w, room.h, $('smooth').checked ? 1 : 0);
}
window.addEventListener('resize', layout);
// A zoom or a move to a screen of another density changes the ratio without a resize.
(function watchRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    layout();
    watchRatio();
  }, { once: true });
})();
$('smooth').addEventListener('change', layout);

// ---- drive C ---------------------------------------------------------------------

function status(text) { $('status').textContent = text; }

function idbRequest(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// The picked folder's handle is kept in IndexedDB, so that the next visit can ask for it again.
async function handleStore(mode, f) {
  const open = indexedDB.open('zeb-page', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('handles');
  const db = await idbRequest(open);
  try {
    return await f(db.transaction('handles', mode).objectStore('handles'));
  } finally {
    db.close();
  }
}
const savedFolder = () => handleStore('readonly', (s) => idbRequest(s.get('folder'))).catch(() => undefined);
const saveFolder = (h) => handleStore('readwrite', (s) => idbRequest(h ? s.put(h, 'folder') : s.delete('folder')));

const drive = {
  kind: 'browser',  // browser or folder: what the next instance mounts
  folder: null,     // FileSystemDirectoryHandle in folder mode
  dirty: [],        // drive paths changed since the last write-back
  chain: Promise.resolve(),

  // Drive C of a new instance: the copy kept in IndexedDB, or the folder's own
  // files (not its subfolders), copied in; what the program changes goes back
  // file by file, each written whole before it takes the old one's place.
  async mount() {
    FS.mkdir(DRIVE);
    if (this.kind === 'browser') {
      FS.mount(IDBFS, {}, DRIVE);
      await new Promise((resolve, reject) => FS.syncfs(true, (err) => (err ? reject(err) : resolve())));
    } else {
      FS.mount(MEMFS, {}, DRIVE);
      for await (const entry of this.folder.values()) {
        if (entry.kind !== 'file') continue;
        const file = await entry.getFile();
        if (file.size > 8 * 1024 * 1024) continue;
        FS.writeFile(DRIVE + '/' + entry.name, new Uint8Array(await file.arrayBuffer()));
      }
    }
    this.dirty = [];
    trackDrive();
  },

  use(kind, folder) {
    this.kind = kind;
    this.folder = folder;
  },

  changed(path) {
    if (!path.startsWith(DRIVE + '/')) return;
    this.dirty.push(path);
    const fs = FS, kind = this.kind, folder = this.folder;
    this.chain = this.chain.then(() => this.writeBack(fs, kind, folder)).catch((err) => {
      console.error(err);
      status('C 盘写回失败: ' + err.message);
    });
  },

  idle() { return this.chain; },

  async writeBack(FS, kind, folder) {
    const paths = [...new Set(this.dirty)];
    this.dirty = [];
    if (!paths.length) return;
    if (kind === 'browser') {
      await new Promise((resolve, reject) => FS.syncfs(false, (err) => (err ? reject(err) : resolve())));
      return;
    }
    for (const path of paths) {
      const parts = path.slice(DRIVE.length + 1).split('/');
      const name = parts.pop();
      let dir = folder;
      try {
        for (const p of parts) dir = await dir.getDirectoryHandle(p);
      } catch (e) {
        continue;  // a folder that the copy did not bring along
      }
      const info = FS.analyzePath(path);
      if (info.exists && FS.isFile(info.object.mode)) {
        const w = await (await dir.getFileHandle(name, { create: true })).createWritable();
        await w.write(FS.readFile(path));
        await w.close();  // the browser puts the new file in place only now
      } else if (info.exists && FS.isDir(info.object.mode)) {
        await dir.getDirectoryHandle(name, { create: true });
      } else {
        await dir.removeEntry(name).catch(() => {});
      }
    }
  },
};

// Every close of a file opened for writing, every rename, removal and new folder
// is written back (to IndexedDB, or to the picked folder).
function trackDrive() {
  const wrap = (name, paths) => {
    const original = FS[name];
    FS[name] = function (...args) {
      const result = original.apply(this, args);
      for (const p of paths(args)) drive.changed(p);
      return result;
    };
  };
  wrap('close', ([stream]) => ((stream.flags & O_ACCMODE) !== 0 && stream.path ? [stream.path] : []));
  wrap('rename', ([from, to]) => [to, from]);  // the new name first: nothing is removed before it is there
  wrap('unlink', ([path]) => [path]);
  wrap('rmdir', ([path]) => [path]);
  wrap('mkdir', ([path]) => [path]);
}

// A file of drive C by its DOS name, found as DOS finds it (any case); null when absent.
function drivePath(name) {
  const want = name.toUpperCase();
  for (const n of FS.readdir(DRIVE)) if (n.toUpperCase() === want) return DRIVE + '/' + n;
  return null;
}
function readDriveFile(name) {
  const path = drivePath(name);
  if (!path || !FS.isFile(FS.stat(path).mode)) return null;
  return FS.readFile(path);
}
// Written whole beside the old one, then put in its place.
function replaceDriveFile(name, bytes) {
  const path = drivePath(name) || DRIVE + '/' + name.toUpperCase();
  const scratch = DRIVE + '/ZEBPAGE.$$$';
  FS.writeFile(scratch, bytes);
  FS.rename(scratch, path);
}

function showDrive() {
  zeb.driveKind = drive.kind;
  $('drive').textContent = drive.kind === 'folder'
    ? `C 盘: 文件夹 “${drive.folder.name}” (ZEB.DEF 写回该文件夹)`
    : 'C 盘: 保存在本浏览器中 (IndexedDB)';
  $('pick').hidden = !('showDirectoryPicker' in window);
  $('browser-drive').hidden = drive.kind !== 'folder';
}

// ---- the machine line ------------------------------------------------------------

const SYSTEM_CODES = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'A'];
const systemName = (code) => M.ccall('zeb_system_name', 'string', ['number'], [code.charCodeAt(0)]);

// The codes as envset reads them (page.cpp, by the program's own ZEB.ENV code).
function envCodes() {
  const c = M.ccall('zeb_env_codes', 'string', [], []);
  const code = (i) => String.fromCharCode(parseInt(c.substr(2 * i, 2), 16));
  return { system: code(0), display: code(1), rest: code(2), ega: c[6] === 'E', file: !!readDriveFile('ZEB.ENV') };
}

function showMachine() {
  const c = envCodes();
  const named = systemName(c.system);
  const system = named ? `${named} (${c.system})` : `${systemName('6')} (ZEB.ENV 的 “${c.system}” 不是系统代码)`;
  const display = c.ega ? `EGA 640 × 350 (${c.display})` : `VGA 640 × 480 (${c.display})`;
  $('machine-line').textContent =
    `模拟的中文系统: ${system} · 显示: ${display}` + (c.file ? ' · 按 C:\\ZEB.ENV' : ' · 无 ZEB.ENV, 用默认');
  $('system').value = SYSTEM_CODES.includes(c.system) ? c.system : '';
  $('display').value = c.ega ? '0' : '1';
}

// ---- runs ------------------------------------------------------------------------

let running = false;
let lastError = '';       // the program's last line on standard error
let between = [];        // what to do once the current run is over, before the next
let startNext = null;

// Turns the machine off (nothing more is written, as when the window closes), does
// `change`, and starts envset again.
function restartWith(change) {
  between.push(change);
  if (running) {
    powerOff = true;
    if (wake) { const w = wake; wake = null; w(); }
  } else if (startNext) {
    const s = startNext; startNext = null; s();
  }
}

let compiled = null;  // the program's code, compiled once
let wired = false;

async function newInstance() {
  if (!compiled) {
    compiled = WebAssembly.compileStreaming(fetch('envset.wasm'))
      .catch(async () => WebAssembly.compile(await (await fetch('envset.wasm')).arrayBuffer()));
  }
  const code = await compiled;
  M = await createEnvset({
    ...programSide,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code));
      return {};
    },
  });
  ({ FS, IDBFS, MEMFS } = M);
  layout();
  try {
    await drive.mount();
  } catch (e) {
    if (drive.kind === 'browser') throw e;
    console.error(e);
    status(`文件夹 “${drive.folder.name}” 打不开, 改用浏览器里的 C 盘`);
    drive.use('browser', null);
    return newInstance();
  }
}

async function runLoop() {
  for (;;) {
    await drive.idle();
    await newInstance();
    if (!wired) {
      wireControls();
      layout();
      wired = true;
    }
    for (const change of between.splice(0)) {
      try { await change(); } catch (e) { console.error(e); status(e.message); }
    }
    powerOff = false;
    events.length = 0;
    keyboard.held.clear();
    showMachine();
    showDrive();
    running = true;
    zeb.state = 'running';
    zeb.runs++;
    $('again').hidden = true;
    status('envset 运行中');
    keys.focus();
    const code = await M.ccall('zeb_run', 'number', ['string'], [fixedDate], { async: true });
    running = false;
    zeb.waiting = false;
    if (between.length) continue;
    zeb.state = code === 2 ? 'failed' : 'ended';
    status(code === 2 ? `envset 无法启动: ${lastError}` : `envset 已结束 (退出码 ${code})`);
    $('again').hidden = false;
    await new Promise((resolve) => { startNext = resolve; });
  }
}

function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function wireControls() {
  const sys = $('system');
  for (const code of SYSTEM_CODES) sys.add(new Option(`${systemName(code)} (${code})`, code));
  const writeEnv = () => restartWith(() => {
    const c = envCodes();
    replaceDriveFile('ZEB.ENV', new TextEncoder().encode(sys.value + $('display').value + c.rest));
  });
  sys.addEventListener('change', writeEnv);
  $('display').addEventListener('change', writeEnv);
  $('again').addEventListener('click', () => restartWith(() => {}));
  $('download').addEventListener('click', () => {
    const bytes = readDriveFile('ZEB.DEF');
    if (!bytes) { status('C 盘上还没有 ZEB.DEF'); return; }
    download('ZEB.DEF', new Blob([bytes], { type: 'application/octet-stream' }));
  });
  $('upload').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    restartWith(() => replaceDriveFile('ZEB.DEF', bytes));
  });
  $('snapshot').addEventListener('click', () => {
    picture.toBlob((blob) => download('envset.png', blob), 'image/png');
  });
  $('pick').addEventListener('click', async () => {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: 'zeb-drive-c', mode: 'readwrite' });
    } catch (e) {
      return;  // the user said no
    }
    drive.use('folder', handle);
    await saveFolder(handle).catch(() => {});
    restartWith(() => {});
  });
  $('repick').addEventListener('click', async () => {
    const handle = await savedFolder();
    if (!handle || (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') return;
    $('repick').hidden = true;
    drive.use('folder', handle);
    restartWith(() => {});
  });
  $('browser-drive').addEventListener('click', async () => {
    drive.use('browser', null);
    await saveFolder(null).catch(() => {});
    restartWith(() => {});
  });
}

// The folder of the last visit when the browser still lets the page write to
// it; else the drive kept in the browser, and a button to ask for the folder again.
async function firstDrive() {
  const handle = await savedFolder();
  if (handle && (await handle.queryPermission({ mode: 'readwrite' })) === 'granted') {
    drive.use('folder', handle);
  } else if (handle) {
    $('repick').textContent = `再用文件夹 “${handle.name}”`;
    $('repick').hidden = false;
  }
}

// What the program calls (page.cpp's EM_JS functions).
const programSide = {
  zebPresent(ptr, width, height) {
    present(ptr, width, height);
    if (!zeb.interactiveMs) zeb.interactiveMs = performance.now();
  },
  zebDraw: drawScaled,
  zebCaret: placeCaret,
  zebBeep: beep,
  zebLive(text) {
    zeb.live = text;
    screenText.say(text);
  },
  // A text goes whole, as one commit: a buffer too small is asked to grow.
  zebTakeEvent(buf, size) {
    if (!events.length) return 0;
    const need = M.lengthBytesUTF8(events[0]) + 1;
    if (need > size) return -need;
    zeb.eventsTaken++;
    return M.stringToUTF8(events.shift(), buf, size);
  },
  zebWaitEvent() {
    if (events.length || powerOff) return Promise.resolve();
    zeb.waiting = true;
    return new Promise((resolve) => { wake = resolve; }).then(() => { zeb.waiting = false; });
  },
  zebPowerOffAsked() { return powerOff; },
  printErr(text) { console.warn(text); status(text); lastError = text; },
};

(async () => {
  try {
    await firstDrive();
    await runLoop();
  } catch (e) {
    zeb.state = 'failed';
    status('出错: ' + e.message);
    throw e;
  }
})();
