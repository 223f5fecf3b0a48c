// The page around envset.wasm: the canvas, the keyboard and input method, drive C
// and the machine line. The program itself runs in zeb_run (page.cpp), or setup in
// zeb_setup_run (host/web/setup, its terminal in terminal.js); when it waits for a
// key it asks here for events and sleeps until one comes.
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const ctx = canvas.getContext('2d', { alpha: false });
const keys = $('keys');
const params = new URLSearchParams(location.search);
// The machine profile's fixed date (as ZEBPC_DATE), for runs that must repeat;
// envset refuses one it cannot read.
const fixedDate = params.get('date') || '';
// Tests only: the run of setup stops still at its n-th change of drive C (a tab
// closed then), so that a reload finds what that leaves.
const stopAt = Number(params.get('stop-at')) || 0;

const DRIVE = '/c';
// Every run of envset gets a fresh instance of the program, as DOS would load it
// afresh: the compiled code is kept, memory and file system are new.
let M = null;
let FS = null;

// What the page shows and tests read.
const zeb = {
  interactiveMs: 0,   // first time the program waited for a key, ms after navigation
  state: 'loading',   // loading, running, ended, failed
  program: params.get('program') === 'setup' ? 'setup' : 'envset',  // the one that runs
  exitCode: null,     // of the last run that ended
  stopped: false,     // stop-at held the run
  changes: 0,         // calls on drive C's store in this run of setup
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
  flushed: () => zebStore.idle(),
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

// A touch screen's soft keyboard has letters, digits and Enter but no Tab, Esc or
// arrows, which envset needs: a bar of them shows where the pointer is a finger.
// A tap keeps the focus where it is, so that the soft keyboard neither opens nor
// closes with it.
(function touchKeys() {
  const bar = $('touch-keys');
  const KEYS = [['Escape', 'Escape', 'Esc'], ['Tab', 'Tab', 'Tab'], ['ArrowUp', 'ArrowUp', '↑'],
    ['ArrowDown', 'ArrowDown', '↓'], ['ArrowLeft', 'ArrowLeft', '←'], ['ArrowRight', 'ArrowRight', '→'],
    ['Space', ' ', '空格'], ['Backspace', 'Backspace', 'BS'], ['Home', 'Home', 'Home'], ['Delete', 'Delete', 'Del'],
    ['Insert', 'Insert', 'Ins'], ['Enter', 'Enter', 'Enter']];
  for (const [code, key, label] of KEYS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.code = code;
    b.addEventListener('pointerdown', (e) => e.preventDefault());
    b.addEventListener('click', () => keyboard.tap(code, key));
    bar.append(b);
  }
  const finger = matchMedia('(any-pointer: coarse)');
  const show = () => { bar.hidden = !finger.matches; };
  finger.addEventListener('change', show);
  show();
})();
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
// height below the header; and the stage's top in the page, CSS pixels.
function roomOf(dpr) {
  const top = stage.getBoundingClientRect().top + window.scrollY;
  const w = document.documentElement.clientWidth;
  const h = Math.max(1, window.innerHeight - Math.ceil(top));
  return { w: Math.max(1, Math.floor(w * dpr + 1e-6)), h: Math.max(1, Math.floor(h * dpr + 1e-6)), top };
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
  const { top } = room;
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

// ---- drive C (store.js keeps it, file by file) ----------------------------------

function status(text) { $('status').textContent = text; }

let drive = null;  // drive C of the current instance
zebStore.hooks.report = (text) => { $('store-note').textContent = text; };
// Another tab stored something. Reading ZEB.ENV boots a machine of its own, so
// only while the page waits for the next start: a run, or the selectors' change
// between runs, keeps its machine, and the line is shown again after either.
zebStore.hooks.changed = () => { if (startNext) showMachine(); };
zebStore.hooks.busy = () => running && !zeb.waiting;  // a key may be on its way to a save

// A file of drive C by its DOS name, found as DOS finds it (any case); null when absent.
function readDriveFile(name) {
  const path = drive.lookup(name);
  if (!path || !FS.isFile(FS.stat(path).mode)) return null;
  return FS.readFile(path);
}
// Written whole beside the old one, then put in its place, then stored.
function replaceDriveFile(name, bytes) {
  const path = drive.lookup(name) || DRIVE + '/' + name.toUpperCase();
  const scratch = DRIVE + '/ZEBPAGE.$$$';
  FS.writeFile(scratch, bytes);
  FS.rename(scratch, path);
  return drive.saved(path);
}

function showDrive() {
  zeb.driveKind = zebStore.kind;
  $('drive').textContent = {
    folder: `C 盘: 文件夹 “${zebStore.folderName}” (每个改动的文件写回该文件夹)`,
    browser: 'C 盘: 保存在本浏览器中 (IndexedDB)',
    memory: 'C 盘: 只在内存里。',
  }[zebStore.kind];
  $('drive-note').textContent = zebStore.note;
  $('pick').hidden = !('showDirectoryPicker' in window);
  $('browser-drive').hidden = zebStore.kind !== 'folder';
}

// ---- the machine line ------------------------------------------------------------

const SYSTEM_CODES = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'A'];
// Asked of the program once, between runs: a call into it while it sleeps in a
// run (the machine line redrawn for another tab's ZEB.ENV) would break its wait.
let systemNames = null;
function systemName(code) {
  if (!systemNames) {
    systemNames = [];
    for (let c = 0; c < 256; c++) systemNames.push(M.ccall('zeb_system_name', 'string', ['number'], [c]));
  }
  return systemNames[code.charCodeAt(0)] || '';
}

// The codes as envset reads them (page.cpp, by the program's own ZEB.ENV code).
function envCodes() {
  const c = M.ccall('zeb_env_codes', 'string', [], []);
  const code = (i) => String.fromCharCode(parseInt(c.substr(2 * i, 2), 16));
  return { system: code(0), display: code(1), ega: c[4] === 'E', file: c[5] === 'F' };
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

// envset on the canvas, or setup in the terminal; the chooser shows which.
function showProgram() {
  const setup = zeb.program === 'setup';
  document.body.classList.toggle('setup', setup);
  zebTerminal.show(setup);
  $('run-envset').setAttribute('aria-pressed', String(!setup));
  $('run-setup').setAttribute('aria-pressed', String(setup));
}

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
  ({ FS } = M);
  layout();
  try {
    drive = await zebStore.mount(FS, DRIVE);
  } catch (e) {
    if (zebStore.kind !== 'folder') throw e;
    console.error(e);
    const why = e.name === 'NotFoundError' ? '已不在了' : e.name === 'NotAllowedError' ? '浏览器不许读' : e.message;
    status(`文件夹 “${zebStore.folderName}” 打不开 (${why}), 改用浏览器里的 C 盘`);
    zebStore.useBrowser(false);
    return newInstance();
  }
}

async function runLoop() {
  for (;;) {
    await zebStore.idle();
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
    const setup = zeb.program === 'setup';
    showProgram();
    status(setup ? 'setup 运行中' : 'envset 运行中');
    if (setup) zebTerminal.start(); else keys.focus();
    zeb.changes = 0;
    const code = await M.ccall(setup ? 'zeb_setup_run' : 'zeb_run', 'number', ['string'], [fixedDate], { async: true });
    running = false;
    zeb.waiting = false;
    if (between.length) continue;
    zeb.exitCode = code;
    showMachine();  // as the run left ZEB.ENV
    zeb.state = code === 2 ? 'failed' : 'ended';
    if (setup) status(setupExitLine(code) + (code === 2 && lastError ? `: ${lastError}` : ''));
    else status(code === 2 ? `envset 无法启动: ${lastError}` : `envset 已结束 (退出码 ${code})`);
    $('again').textContent = '再运行 ' + zeb.program;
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
  // setup's own change of ZEB.ENV, the other answers as they were.
  const writeEnv = () => restartWith(async () => {
    const code = await M.ccall('zeb_write_env', 'number', ['number', 'number', 'string'],
      [sys.value.charCodeAt(0), $('display').value.charCodeAt(0), fixedDate], { async: true });
    if (code !== 0) status(`ZEB.ENV 未能改写 (setup 退出码 ${code}): ` + M.ccall('zeb_setup_said', 'string', [], []).trim());
  });
  sys.addEventListener('change', writeEnv);
  $('display').addEventListener('change', writeEnv);
  $('again').addEventListener('click', () => restartWith(() => {}));
  for (const program of ['envset', 'setup']) {
    $('run-' + program).addEventListener('click', () => {
      zeb.program = program;
      showProgram();
      restartWith(() => {});
    });
  }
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
    zebStore.useFolder(handle, true);
    restartWith(() => {});
  });
  $('repick').addEventListener('click', async () => {
    const handle = await zebStore.savedFolder();
    if (!handle || (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') return;
    $('repick').hidden = true;
    zebStore.useFolder(handle, false);
    restartWith(() => {});
  });
  $('browser-drive').addEventListener('click', () => {
    zebStore.useBrowser(true);
    restartWith(() => {});
  });
}

// The folder of the last visit when the browser still lets the page write to
// it; else the drive kept in the browser, and a button to ask for the folder again.
async function firstDrive() {
  const handle = await zebStore.start();
  if (handle) {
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
  zebStore(event, a, name, b, name2) {
    if (zeb.program === 'setup') zeb.changes++;
    if (stopAt && zeb.program === 'setup' && zeb.changes === stopAt) {
      zeb.stopped = true;
      return new Promise(() => {});
    }
    return drive.mirror(event, a, name, b, name2);
  },
  ...zebTerminal.calls,
  printErr(text) { console.warn(text); status(text); lastError = text; },
};

(async () => {
  try {
    await firstDrive();
    await runLoop();
  } catch (e) {
    zeb.state = 'failed';
    // Chromium fetches nothing for a page opened as a file.
    status(location.protocol === 'file:'
      ? '这个页面要从网页服务器打开, 不能作为文件打开: 在它的文件夹里运行 ' +
        'python3 -m http.server -b 127.0.0.1 8000, 再打开 http://127.0.0.1:8000/'
      : '出错: ' + e.message);
    throw e;
  }
})();
