// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core,
// the built folder served on 127.0.0.1. What the page shows and writes is held
// against the Linux build run on the same drive with the same keys.
//
//   node browser_test.mjs --site build-web/site --envset build/host/envset [--shot docs/x.png]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import puppeteer from 'puppeteer-core';

const { values: opt } = parseArgs({
  options: {
    site: { type: 'string' },
    envset: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    firefox: { type: 'string' },  // Firefox ESR instead, over WebDriver BiDi
    shot: { type: 'string' },
  },
});
if (!opt.site || !opt.envset) {
  console.error('usage: browser_test.mjs --site DIR --envset BIN [--chromium PATH] [--shot FILE.png]');
  process.exit(2);
}

const DATE = '2024-05-06';
// Loading and starting may take this long before the test calls it a failure;
// the time it took is reported either way.
const INTERACTIVE_BOUND_MS = 5000;

// ---- serving the folder, on the loopback only --------------------------------------

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

// What was asked of the server, and its answer.
const served = [];

function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, rel);
    const found = file.startsWith(root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile();
    served.push({ url: new URL(req.url, 'http://x').pathname, status: found ? 200 : 404 });
    if (!found) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the Linux build -----------------------------------------------------------------

// envset headless on a drive holding `files`; the drive's files and the screen at
// the end, as a picture (png) or as its text (txt).
function linuxRun(files, keys, snapshot = 'png') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-linux-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  const snap = path.join(dir, '..', path.basename(dir) + '.' + snapshot);
  try {
    execFileSync(opt.envset, [], {
      env: { ...process.env, ZEBPC_DRIVES: `C=${dir}`, ZEBPC_DISPLAY: 'headless', ZEBPC_DATE: DATE,
        ZEBPC_KEYS: keys, ZEBPC_SNAPSHOT: snap },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch (e) {
    if (e.status !== 3) throw new Error(`envset exited ${e.status}: ${e.stderr}`);  // 3: the keys ran out, as wanted
  }
  const out = { [snapshot === 'txt' ? 'text' : 'png']: fs.readFileSync(snap, snapshot === 'txt' ? 'utf8' : null),
    files: {} };
  for (const name of fs.readdirSync(dir)) out.files[name] = fs.readFileSync(path.join(dir, name));
  fs.rmSync(dir, { recursive: true });
  fs.rmSync(snap);
  return out;
}

// ---- the page ------------------------------------------------------------------------

async function waitFor(page, what, fn, arg) {
  try {
    await page.waitForFunction(fn, { timeout: 20000, polling: 20 }, arg);
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify({ ...window.zeb, readFile: undefined,
      status: document.getElementById('status').textContent })).catch(() => '?');
    throw new Error(`${what}: not reached (${state})`);
  }
}
// The next run of envset waits for its first key.
const waitingRun = (page, run) =>
  waitFor(page, `run ${run} waiting for a key`, (n) => window.zeb && zeb.runs === n && zeb.waiting, run);
const ended = (page) => waitFor(page, 'envset ended', () => window.zeb && zeb.state === 'ended');
const runs = (page) => page.evaluate(() => zeb.runs);

async function driveFile(page, name) {
  await page.evaluate(() => zeb.flushed());
  const bytes = await page.evaluate((n) => { const b = zeb.readFile(n); return b && Array.from(b); }, name);
  return bytes && Buffer.from(bytes);
}
async function driveFiles(page) {
  const files = {};
  for (const name of ['ZEB.ENV', 'ZEB.DEF']) {
    const b = await driveFile(page, name);
    if (b) files[name] = b;
  }
  return files;
}

// Pixels of the canvas that differ from a PNG's, decoded by the browser itself.
async function pixelsDiffering(page, png) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const screen = zeb.picture;
    if (bmp.width !== screen.width || bmp.height !== screen.height)
      return `size ${screen.width}x${screen.height}, the PNG ${bmp.width}x${bmp.height}`;
    const off = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
    off.drawImage(bmp, 0, 0);
    const want = off.getImageData(0, 0, bmp.width, bmp.height).data;
    const got = screen.getContext('2d').getImageData(0, 0, bmp.width, bmp.height).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) n++;
    return n;
  }, png.toString('base64'));
}

function same(a, b, what) {
  if (!a || !b || !a.equals(b)) throw new Error(`${what}: page ${a && a.toString('hex')}, Linux ${b && b.toString('hex')}`);
}

async function press(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await page.waitForFunction(() => zeb.waiting || zeb.state !== 'running', { polling: 10 });
  }
}

// ---- the tests -------------------------------------------------------------------------

const tests = [];
// `chromiumOnly`: why the test cannot run in Firefox, where it does not.
const test = (name, fn, chromiumOnly = '') => tests.push({ name, fn, chromiumOnly });
const CDP = 'it drives Chromium\'s input method by Chromium\'s own protocol';
const report = [];

let browser, page, url;

test('the page loads and waits for a key soon after', async () => {
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await waitingRun(page, 1);
  const ms = await page.evaluate(() => zeb.interactiveMs);
  report.push(`interactive ${ms.toFixed(0)} ms after navigation (${Date.now() - t0} ms round trip)`);
  if (!(ms > 0 && ms < INTERACTIVE_BOUND_MS)) throw new Error(`interactive after ${ms} ms`);
  const drive = await page.evaluate(() => zeb.driveKind);
  if (drive !== 'browser') throw new Error(`drive C is "${drive}", not the browser's`);
});

for (const [system, display] of [['4', '1'], ['7', '0']]) {
  test(`first screen of ZEB.ENV ${system}${display} is the Linux build's, pixel for pixel`, async () => {
    const n = await runs(page);
    await page.select('#system', system);
    await waitingRun(page, n + 1);
    await page.select('#display', display);
    await waitingRun(page, n + 2);
    const files = await driveFiles(page);
    if (files['ZEB.ENV'].toString().slice(0, 2) !== system + display) throw new Error(`ZEB.ENV ${files['ZEB.ENV']}`);
    const line = await page.$eval('#machine-line', (e) => e.textContent);
    if (!line.includes(display === '0' ? 'EGA' : 'VGA') || !line.includes(`(${system})`))
      throw new Error(`machine line "${line}"`);
    const linux = linuxRun(files, '');
    const differing = await pixelsDiffering(page, linux.png);
    if (differing !== 0) {
      const out = path.join(os.tmpdir(), `zeb-web-${system}${display}`);
      fs.writeFileSync(out + '-linux.png', linux.png);
      const canvas = await page.evaluate(() => zeb.picture.toDataURL('image/png'));
      fs.writeFileSync(out + '-page.png', Buffer.from(canvas.split(',')[1], 'base64'));
      throw new Error(`${differing} pixels differ (${out}-linux.png, ${out}-page.png)`);
    }
  });
}

test('real key presses step the drive and Tab writes the ZEB.DEF the Linux build writes', async () => {
  await waitingRun(page, await runs(page));
  const before = await driveFiles(page);
  const keys = [' ', ' ', 'ArrowDown', 'ArrowDown', 'Backspace', 'Tab'];
  await page.focus('#keys');
  await press(page, keys);
  await ended(page);
  const def = await driveFile(page, 'ZEB.DEF');
  const linux = linuxRun(before, 'Space Space Down Down BS Tab');
  same(def.subarray(0, 92), linux.files['ZEB.DEF'].subarray(0, 92), 'ZEB.DEF record');
  same(def, linux.files['ZEB.DEF'], 'ZEB.DEF');
  if (def[0] !== 'E'.charCodeAt(0)) throw new Error(`library drive ${String.fromCharCode(def[0])}, not E`);
  if (before['ZEB.DEF'] && def.equals(before['ZEB.DEF'])) throw new Error('ZEB.DEF unchanged');
});

test('text the input method composes reaches the directory name', async () => {
  const n = await runs(page);
  await page.click('#again');
  await waitingRun(page, n + 1);
  const before = await driveFiles(page);
  await page.focus('#keys');
  await press(page, ['ArrowDown', 'Enter', 'End']);
  const cdp = await page.createCDPSession();
  const composed = await page.evaluate(() => zeb.compositions);
  await cdp.send('Input.imeSetComposition', { text: 'ka', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.imeSetComposition', { text: '卡片', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.insertText', { text: '卡片' });
  await page.waitForFunction((c) => zeb.compositions === c + 1 && zeb.waiting, { polling: 10 }, composed);
  await press(page, ['Enter', 'Tab']);
  await ended(page);
  const def = await driveFile(page, 'ZEB.DEF');
  const linux = linuxRun(before, 'Down Enter End "卡片" Enter Tab');
  same(def, linux.files['ZEB.DEF'], 'ZEB.DEF');
  if (!def.includes(Buffer.from('BFA8C6AC', 'hex'))) throw new Error(`no 卡片 in ${def.toString('hex')}`);
}, CDP);

// ---- keys as each keyboard layout sends them ------------------------------------------

// A fresh run of envset on the drive as it is, waiting for its first key.
async function freshRun(page) {
  await page.goto(url, { waitUntil: 'load' });
  await waitingRun(page, 1);
  await page.evaluate(() => document.getElementById('keys').focus());
}

// DOM events on the keyboard input, shaped as a browser sends them: [type, code, key, modifiers, extra].
// The program takes each before the next goes.
async function domEvents(page, events) {
  for (const [type, code, key, mods = [], extra = {}] of events) {
    const taken = await page.evaluate((t, c, k, m, x) => {
      const input = document.getElementById('keys');
      const has = (name) => m.includes(name);
      const init = { code: c, key: k, bubbles: true, cancelable: true, ctrlKey: has('Control'), shiftKey: has('Shift'),
        altKey: has('Alt'), modifierAltGraph: has('AltGraph'), modifierNumLock: has('NumLock'), ...x };
      let e;
      if (t.startsWith('composition')) e = new CompositionEvent(t, { data: k, bubbles: true });
      else if (t === 'paste') {
        const data = new DataTransfer();
        data.setData('text/plain', k);
        e = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      } else e = new KeyboardEvent(t, init);
      return { wanted: input.dispatchEvent(e) };
    }, type, code, key, mods, extra);
    await waitFor(page, `${type} ${code} ${key} taken`,
      () => (zeb.eventsTaken === zeb.eventsPushed && zeb.waiting) || zeb.state !== 'running');
    if (type === 'keydown' && code === 'KeyV' && mods.includes('Control') && !taken.wanted)
      throw new Error('Ctrl+V keydown was cancelled: the browser cannot paste');
  }
}
const keyDown = (code, key, mods, extra) => ['keydown', code, key, mods, extra];
const keyUp = (code, key, mods, extra) => ['keyup', code, key, mods, extra];
const tap = (code, key, mods = []) => [keyDown(code, key, mods), keyUp(code, key, mods)];
const OPEN_EDITOR = [...tap('ArrowDown', 'ArrowDown'), ...tap('Enter', 'Enter')];
const CLEAR_NAME = tap('Home', 'Home');
const FINISH = [...tap('Enter', 'Enter'), ...tap('Tab', 'Tab')];
// AltGr as Linux sends it (its own modifier), and as Windows does (Ctrl and Alt with it).
const altGr = (code, ch) => tap(code, ch, ['AltGraph']);
const winAltGr = (code, ch) => tap(code, ch, ['Control', 'Alt', 'AltGraph']);
const NUM = ['NumLock'];

const LAYOUTS = [
  ['German AltGr', 'Down Enter Home "\\\\{@[|~z" Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME,
    keyDown('AltRight', 'AltGraph', ['AltGraph']),
    ...altGr('Minus', '\\'), ...altGr('Digit7', '{'), ...altGr('KeyQ', '@'), ...altGr('Digit8', '['),
    ...altGr('IntlBackslash', '|'), ...altGr('BracketRight', '~'),
    keyUp('AltRight', 'AltGraph'), ...tap('KeyY', 'z'), ...FINISH]],
  ['French AltGr (Windows)', 'Down Enter Home "a&@\\\\{[|~" Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME, ...tap('KeyQ', 'a'), ...tap('Digit1', '&'),
    keyDown('ControlLeft', 'Control', ['Control', 'AltGraph']),
    keyDown('AltRight', 'AltGraph', ['Control', 'Alt', 'AltGraph']),
    ...winAltGr('Digit0', '@'), ...winAltGr('Digit8', '\\'), ...winAltGr('Digit4', '{'), ...winAltGr('Digit5', '['),
    ...winAltGr('Digit6', '|'), ...winAltGr('Digit2', '~'),
    keyUp('AltRight', 'AltGraph', ['Control']), keyUp('ControlLeft', 'Control'), ...FINISH]],
  ['Russian Ctrl+F', 'Down Enter Ctrl+F "2" Enter Tab', [
    ...OPEN_EDITOR, keyDown('ControlLeft', 'Control', ['Control']), ...tap('KeyF', 'а', ['Control']),
    keyUp('ControlLeft', 'Control'), ...tap('Digit2', '2'), ...FINISH]],
  // The host's Num Lock has been on since before the page came.
  ['Num Lock keypad', 'Down Enter Home "2024." Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME, ...tap('Numpad2', '2', NUM),
    ...tap('Numpad0', '0', NUM), ...tap('Numpad2', '2', NUM), ...tap('Numpad4', '4', NUM),
    ...tap('NumpadDecimal', '.', NUM), ...FINISH]],
  ['paste event (Ctrl+V)', 'Down Enter Home { "ABCDEFGHIJKLMNOPQRST卡片" } Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME, keyDown('ControlLeft', 'Control', ['Control']),
    keyDown('KeyV', 'v', ['Control']), ['paste', '', 'ABCDEFGHIJKLMNOPQRST卡片\n'], keyUp('KeyV', 'v', ['Control']),
    keyUp('ControlLeft', 'Control'), ...FINISH],
    'Firefox gives a paste event that a page makes no clipboard data'],
  ['20-letter commit', 'Down Enter Home { "ABCDEFGHIJKLMNOPQRST" } Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME, ['compositionstart', '', ''], ['compositionend', '', 'ABCDEFGHIJKLMNOPQRST'],
    ...FINISH]],
  ['Shift whose release the input method swallowed', 'Space Tab', [
    ...tap('Space', ' '), keyDown('ShiftLeft', 'Shift', ['Shift']), ['compositionstart', '', ''],
    keyUp('ShiftLeft', 'Shift', [], { isComposing: true, keyCode: 229 }), ['compositionend', '', ''],
    ...tap('Tab', 'Tab')]],
];

for (const [layout, script, events, chromiumOnly] of LAYOUTS) {
  test(`${layout}: the page writes the ZEB.DEF the Linux build writes for "${script}"`, async () => {
    await freshRun(page);
    const before = await driveFiles(page);
    await domEvents(page, events);
    if ((await page.evaluate(() => zeb.state)) !== 'ended') throw new Error('envset did not end at Tab');
    const def = await driveFile(page, 'ZEB.DEF');
    const linux = linuxRun(before, script);
    same(def, linux.files['ZEB.DEF'], 'ZEB.DEF');
  }, chromiumOnly);
}

test('a commit with a character GB2312 lacks beeps once and types the rest', async () => {
  await freshRun(page);
  const before = await driveFiles(page);
  const beeps = await page.evaluate(() => zeb.beeps);
  await domEvents(page, [...OPEN_EDITOR, ...CLEAR_NAME, ['compositionstart', '', ''], ['compositionend', '', '卡€片😀'],
    ...FINISH]);
  same(await driveFile(page, 'ZEB.DEF'), linuxRun(before, 'Down Enter Home { "卡片" } Enter Tab').files['ZEB.DEF'],
    'ZEB.DEF');
  const beeped = (await page.evaluate(() => zeb.beeps)) - beeps;
  if (beeped !== 1) throw new Error(`${beeped} beeps`);
});

test('the candidate box opens at the text cursor', async () => {
  await freshRun(page);
  await domEvents(page, OPEN_EDITOR);
  const got = await page.evaluate(() => {
    const c = zeb.caret;
    const s = document.getElementById('screen').getBoundingClientRect();
    const k = document.getElementById('keys').getBoundingClientRect();
    const d = devicePixelRatio;
    return c && { want: [s.left + c.x / d, s.top + c.y / d, c.h / d], got: [k.left, k.top, k.height] };
  });
  if (!got) throw new Error('the page knows no text cursor');
  if (got.want.some((v, i) => Math.abs(v - got.got[i]) > 1))
    throw new Error(`the input is at ${got.got.map((v) => v.toFixed(1))}, the cursor at ${got.want.map((v) => v.toFixed(1))}`);
  await domEvents(page, tap('Escape', 'Escape'));
});

test('after a click on a page button the keys still go to envset', async () => {
  await freshRun(page);
  const before = await driveFiles(page);
  if (!opt.firefox) {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' }).catch(() => {});
  }
  await page.click('#download');
  const taken = await page.evaluate(() => zeb.eventsTaken);
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');  // on the drive item: saves and leaves, as Tab
  await waitFor(page, 'keys at the PC', (t) => zeb.eventsTaken >= t + 3 && zeb.state === 'ended', taken);
  same(await driveFile(page, 'ZEB.DEF'), linuxRun(before, 'Space Enter').files['ZEB.DEF'], 'ZEB.DEF');
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'keys') throw new Error(`the focus is on #${focused}`);
});

test('a right click on the screen opens the keyboard input\'s menu, which offers Paste', async () => {
  await freshRun(page);
  const at = await page.evaluate(() => {
    window.menuOn = [];
    document.addEventListener('contextmenu', (e) => { menuOn.push(e.target.id); e.preventDefault(); }, true);
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + 30, y: r.top + 30 };
  });
  await page.mouse.click(at.x, at.y, { button: 'right' });
  const on = await page.evaluate(() => menuOn.join(','));
  if (on !== 'keys') throw new Error(`the menu is that of #${on || 'nothing'}`);
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'keys') throw new Error(`the focus is on #${focused}`);
});

// ---- the screen as text ----------------------------------------------------------------

// The mouse at the middle of text cell (row, col) of a body row: 18 dots a row,
// the first 3 dots below the top of the screen, 8 dots a column.
async function cellPoint(page, row, col) {
  return page.evaluate((r, c) => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { x: b.left + (c * 8 + 4) * b.width / 640, y: b.top + (r * 18 + 12) * b.height / zeb.picture.height };
  }, row, col);
}
async function drag(page, from, to) {
  const a = await cellPoint(page, ...from), b = await cellPoint(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
}
// Ctrl+C on the keyboard input; what the copy put on the clipboard (read back in
// Chromium, which lets a page read it) and what the page gave the copy event.
async function copied(page) {
  await page.evaluate(() => {
    window.copyEvents = [];
    if (!window.copyWatched) {
      window.addEventListener('copy', (e) => copyEvents.push(e.clipboardData.getData('text/plain')));
      window.copyWatched = true;
    }
    document.getElementById('keys').focus();
  });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  const events = await page.evaluate(() => copyEvents);
  if (events.length !== 1) throw new Error(`${events.length} copy events`);
  if (!opt.firefox) {
    const board = await page.evaluate(() => navigator.clipboard.readText());
    if (board !== events[0]) throw new Error(`the clipboard holds ${JSON.stringify(board)}, the copy event ${JSON.stringify(events[0])}`);
  }
  return events[0];
}
// Canvas pixels that differ from the PNG drawn k times larger (the canvas's whole factor).
async function canvasDiffering(page, png) {
  return page.evaluate(async (b64) => {
    const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob(),
      { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const off = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
    off.drawImage(bmp, 0, 0);
    const want = off.getImageData(0, 0, bmp.width, bmp.height).data;
    const c = document.getElementById('screen');
    const k = c.width / bmp.width;
    if (!Number.isInteger(k) || c.height !== bmp.height * k) return `a canvas of ${c.width}x${c.height}`;
    const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4, j = (Math.floor(y / k) * bmp.width + Math.floor(x / k)) * 4;
        if (got[i] !== want[j] || got[i + 1] !== want[j + 1] || got[i + 2] !== want[j + 2]) n++;
      }
    return n;
  }, png.toString('base64'));
}

// [what, cell pressed on, cell let go on, the text copied]: cells as [rows below
// the dialog's title, column]; the title stands at column 34, the first label
// on the row below it at column 19.
const SELECTIONS = [
  ['one row, from half of a character to half of another', [1, 20], [1, 24], '卡片库'],
  ['backwards over three rows, the first blank', [1, 23], [-1, 70],
    '\n                                  环 境 设 定\n                   卡片库'],
  ['the title, let go past its end', [0, 34], [0, 60], '环 境 设 定'],
];
const titleRow = (text) => text.split('\n').findIndex((l) => l.includes('环 境 设 定'));

test('a drag selects text, Ctrl+C copies it as UTF-8, and the picture keeps every dot', async () => {
  if (!opt.firefox) {
    await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
  await freshRun(page);
  const n = await runs(page);
  await page.select('#display', '1');  // VGA: the canvas a whole multiple of the screen
  await waitingRun(page, n + 1);
  const files = await driveFiles(page);
  const linux = linuxRun(files, '');
  const text = linuxRun(files, '', 'txt').text, title = titleRow(text);
  const whole = await copied(page);
  if (whole !== text) throw new Error(`with nothing selected Ctrl+C copied ${JSON.stringify(whole)}, not the screen's text`);
  for (const [what, from, to, want] of SELECTIONS) {
    await drag(page, [title + from[0], from[1]], [title + to[0], to[1]]);
    const got = await copied(page);
    if (got !== want) throw new Error(`${what}: copied ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    const shown = await canvasDiffering(page, linux.png);
    if (!(shown > 0)) throw new Error(`${what}: the selection is not shown (${shown})`);
    const planes = await pixelsDiffering(page, linux.png);
    if (planes !== 0) throw new Error(`${what}: the screen itself changed in ${planes} pixels`);
  }
  // A click takes the selection away, and leaves the Linux build's picture.
  const at = await cellPoint(page, 10, 10);
  await page.mouse.click(at.x, at.y);
  const left = await canvasDiffering(page, linux.png);
  if (left !== 0) throw new Error(`${left} canvas pixels differ from the Linux build's screen once the selection is gone`);
  if ((await copied(page)) !== whole) throw new Error('after the click Ctrl+C copies something else than the screen');
  if ((await page.evaluate(() => zeb.eventsPushed)) !== (await page.evaluate(() => zeb.eventsTaken)) ||
      (await page.evaluate(() => zeb.state)) !== 'running') throw new Error('the copy reached the program');
});

// What the live region says, line by line: [keys pressed from a fresh run, what
// it says, a number standing for that row below the title of the Linux build's
// text of the screen (blanks run together; 'last' its last line), null for more
// that is not checked].
const SPOKEN = [
  ['', [1, '环 境 设 定', 2, 3, 'last']],
  ['ArrowDown', [2, 'Enter 修改目录名']],
  ['ArrowDown ArrowDown ArrowDown', [1]],  // the work drive's key help was the same
  ['Space', [1]],
  ['ArrowDown Enter', [2, null]],
  ['ArrowDown Enter Home Enter', ['错误', '目录有问题', 'ESC:返回']],
];
const KEYS = { ArrowDown: 'Down', Enter: 'Enter', Home: 'Home', Space: 'Space' };

test('the live region says the current item, the editor\'s line and the message box', async () => {
  for (const [keys, says] of SPOKEN) {
    await freshRun(page);
    const files = await driveFiles(page);
    const pressed = keys ? keys.split(' ') : [];
    await press(page, pressed.map((k) => (k === 'Space' ? ' ' : k)));
    const screen = linuxRun(files, pressed.map((k) => KEYS[k]).join(' '), 'txt').text;
    const text = screen.split('\n').slice(0, -1), title = titleRow(screen);
    const spoken = (r) => text[r === 'last' ? text.length - 1 : title + r].replace(/ +/g, ' ').trim();
    const more = says[says.length - 1] === null;
    const want = says.filter((l) => l !== null).map((l) => (typeof l === 'number' || l === 'last' ? spoken(l) : l));
    const got = await page.evaluate(() => [...document.querySelectorAll('#live[aria-live="polite"] > *')]
      .map((e) => e.textContent));
    if (JSON.stringify(more ? got.slice(0, want.length) : got) !== JSON.stringify(want))
      throw new Error(`after "${keys}" the live region says ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    if (typeof says[0] === 'number' && !/^(卡片库驱动器号|卡片库的目录名) \S/.test(got[0]))
      throw new Error(`after "${keys}" it says "${got[0]}" first, not an item`);
  }
});

// ---- the screen on every screen ---------------------------------------------------------

const VIEWPORTS = [[320, 240, 1], [360, 640, 2], [1366, 768, 1.25], [1366, 768, 1.5], [3840, 2160, 1], [1340, 1100, 1]];

test('the whole screen is visible and sharp in every viewport, on whole device pixels', async () => {
  await freshRun(page);
  const n = await runs(page);
  await page.select('#display', '1');  // VGA: every row of it a whole number of device pixels too
  await waitingRun(page, n + 1);
  const linux = linuxRun(await driveFiles(page), '');
  for (const [width, height, dpr] of VIEWPORTS) {
    const layouts = await page.evaluate(() => zeb.layouts);
    // As a change of the display's scaling comes: the viewport's CSS size changes with it.
    await page.setViewport({ width: width - 1, height, deviceScaleFactor: dpr });
    await page.setViewport({ width, height, deviceScaleFactor: dpr });
    await page.waitForFunction((l) => zeb.layouts > l, { polling: 10, timeout: 5000 }, layouts).catch(() => {});
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const g = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: c.width, h: c.height,
        cssW: r.width, cssH: r.height, vw: innerWidth, vh: innerHeight, d: devicePixelRatio };
    });
    const where = `${width}x${height} at ${dpr}: canvas ${g.w}x${g.h} at ${g.left.toFixed(2)},${g.top.toFixed(2)} ` +
      `size ${g.cssW.toFixed(2)}x${g.cssH.toFixed(2)} CSS px`;
    const whole = (v) => Math.abs(v * dpr - Math.round(v * dpr)) < 0.02;
    if (g.left < 0 || g.top < 0 || g.right > g.vw + 0.01 || g.bottom > g.vh + 0.01) throw new Error(`${where}: not all visible`);
    // The size within what the browser's layout unit can say (1/64 or 1/60 CSS pixel).
    if (Math.abs(g.cssW * dpr - g.w) > 0.05 || Math.abs(g.cssH * dpr - g.h) > 0.05 || !whole(g.left) || !whole(g.top))
      throw new Error(`${where}: not one canvas pixel a device pixel`);
    if (Math.abs(g.w * 3 - g.h * 4) > 4) throw new Error(`${where}: not 4:3`);
    const fits = Math.floor(width * dpr) >= 640 && Math.floor((height - g.top) * dpr) >= 480;
    const k = g.w / 640;
    if (fits && (!Number.isInteger(k) || g.h !== 480 * k)) throw new Error(`${where}: no whole factor though one fits`);
    if (!fits || width * height > 4e6) continue;
    // Each emulated pixel is k x k device pixels of the screen, as the Linux build draws it.
    // The whole viewport, as the screen shows it, read at the canvas's device pixels.
    const shot = await page.screenshot({ encoding: 'base64' });
    const x0 = Math.round(g.left * dpr), y0 = Math.round(g.top * dpr);
    const bad = await page.evaluate(async (shotB64, pngB64, k, x0, y0) => {
      const load = async (b64) => {
        const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
        const off = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
        off.drawImage(bmp, 0, 0);
        return { w: bmp.width, h: bmp.height, px: off.getImageData(0, 0, bmp.width, bmp.height).data };
      };
      const s = await load(shotB64), p = await load(pngB64);
      if (s.w < x0 + p.w * k || s.h < y0 + p.h * k) return `a screenshot of ${s.w}x${s.h}`;
      let n = 0;
      for (let y = 0; y < p.h * k; y++)
        for (let x = 0; x < p.w * k; x++) {
          const i = ((y0 + y) * s.w + x0 + x) * 4, j = (Math.floor(y / k) * p.w + Math.floor(x / k)) * 4;
          if (s.px[i] !== p.px[j] || s.px[i + 1] !== p.px[j + 1] || s.px[i + 2] !== p.px[j + 2]) n++;
        }
      return n;
    }, shot, linux.png.toString('base64'), k, x0, y0);
    if (bad !== 0) throw new Error(`${where}: ${bad} device pixels differ from the Linux build's screen`);
  }
  await page.setViewport({ width: 1340, height: 1100 });
});

test('a date the page cannot read stops the start and says so', async () => {
  await page.goto(url.replace(`date=${DATE}`, 'date=2026-13-45'), { waitUntil: 'load' });
  await waitFor(page, 'the start refused', () => window.zeb && zeb.state === 'failed');
  const said = await page.$eval('#status', (e) => e.textContent);
  if (!said.includes('2026-13-45')) throw new Error(`the page says "${said}"`);
});

test('the program is fetched once, from the preload, and no request is answered 404', async () => {
  served.length = 0;
  await page.goto(url, { waitUntil: 'load' });
  await waitingRun(page, 1);
  const wasm = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => e.name.endsWith('/envset.wasm')).map((e) => e.initiatorType));
  if (wasm.length !== 1 || wasm[0] !== 'link') throw new Error(`envset.wasm fetched by ${wasm.join(', ') || 'nothing'}`);
  const missing = served.filter((s) => s.status === 404).map((s) => s.url);
  if (missing.length) throw new Error(`404 for ${missing.join(', ')}`);
  if (served.filter((s) => s.url.endsWith('/envset.wasm')).length !== 1) throw new Error('envset.wasm served twice');
});

test('a reload keeps the drive', async () => {
  const before = await driveFiles(page);
  await page.reload({ waitUntil: 'load' });
  await waitingRun(page, 1);
  const after = await driveFiles(page);
  same(after['ZEB.DEF'], before['ZEB.DEF'], 'ZEB.DEF after the reload');
  same(after['ZEB.ENV'], before['ZEB.ENV'], 'ZEB.ENV after the reload');
});

test('a picked folder gets ZEB.DEF written back, and is kept for the next visit', async () => {
  // The browser's own private folder stands in for one the user picks.
  await page.evaluate(async () => {
    window.showDirectoryPicker = async () => {
      const root = await navigator.storage.getDirectory();
      const dir = await root.getDirectoryHandle('drive-c', { create: true });
      const env = await (await dir.getFileHandle('zeb.env', { create: true })).createWritable();
      await env.write('411');
      await env.close();
      return dir;
    };
    document.getElementById('pick').hidden = false;
  });
  const n = await runs(page);
  await page.click('#pick');
  await waitingRun(page, n + 1);
  if ((await page.evaluate(() => zeb.driveKind)) !== 'folder') throw new Error('not on the folder');
  const before = await driveFiles(page);
  await page.focus('#keys');
  await press(page, ['ArrowLeft', 'Tab']);
  await ended(page);
  await page.evaluate(() => zeb.flushed());  // the write-back to the folder done
  const inFolder = async () => Buffer.from(await page.evaluate(async () => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('drive-c');
    const names = [];
    for await (const k of dir.keys()) names.push(k);
    const file = await (await dir.getFileHandle('ZEB.DEF')).getFile();
    return [names.sort().join(','), ...new Uint8Array(await file.arrayBuffer())];
  }).then((a) => { if (a[0] !== 'ZEB.DEF,zeb.env') throw new Error(`folder holds ${a[0]}`); return a.slice(1); }));
  const linux = linuxRun({ 'zeb.env': before['ZEB.ENV'], ...(before['ZEB.DEF'] ? { 'ZEB.DEF': before['ZEB.DEF'] } : {}) },
    'Left Tab');
  same(await inFolder(), linux.files['ZEB.DEF'], 'ZEB.DEF in the folder');
  await page.reload({ waitUntil: 'load' });
  await waitingRun(page, 1);
  if ((await page.evaluate(() => zeb.driveKind)) !== 'folder') throw new Error('the folder was not kept');
  if (opt.shot) {
    await page.setViewport({ width: 1340, height: 1180 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    await page.screenshot({ path: opt.shot });
  }
}, 'Firefox offers no folder picker (showDirectoryPicker), so no page keeps a folder there');

// ---- running them ----------------------------------------------------------------------

const server = await serve(opt.site);
url = `http://127.0.0.1:${server.address().port}/index.html?date=${DATE}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-chromium-'));
let passed = 0, failed = 0;
try {
  browser = await puppeteer.launch(opt.firefox
    ? { browser: 'firefox', executablePath: opt.firefox, headless: true, userDataDir: profile }
    : { executablePath: opt.chromium, headless: true, userDataDir: profile,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'] });
  console.log(`in ${await browser.version()}`);
  page = await browser.newPage();
  await page.setViewport({ width: 1340, height: 1100 });
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  for (const t of tests) {
    if (t.chromiumOnly && opt.firefox) {
      console.log(`skip ${t.name}\n     (${t.chromiumOnly})`);
      continue;
    }
    try {
      await t.fn();
      passed++;
      console.log(`ok   ${t.name}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${t.name}\n     ${e.message}`);
    }
  }
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
for (const line of report) console.log(line);
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
