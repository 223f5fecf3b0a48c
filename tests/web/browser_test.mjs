// The page in a real browser: Debian's chromium (or Firefox ESR with --firefox),
// headless, driven by puppeteer-core, the built folder served on 127.0.0.1. What
// the page shows and writes is held against the Linux build run on the same drive
// with the same keys.
//
//   node browser_test.mjs --site build-web/site --envset build/host/envset [--setup build/host/setup]
//        [--firefox PATH] [--shot docs/x.png] [--setup-shot docs/y.png]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import xtermHeadless from '@xterm/headless';

import {
  driveFile, driveFiles, ended, linux, newTab, onDrive, pixelsDiffering, press, runs, runTests, same, sameScreen, serve,
  served, startBrowser, waitFor, waitingRun,
} from './harness.mjs';

const { Terminal: HeadlessTerminal } = xtermHeadless;

const { values: opt } = parseArgs({
  options: {
    site: { type: 'string' },
    envset: { type: 'string' },
    setup: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    firefox: { type: 'string' },  // Firefox ESR instead, over WebDriver BiDi
    shot: { type: 'string' },
    'setup-shot': { type: 'string' },
    only: { type: 'string' },  // the tests whose names this pattern finds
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
const linuxRun = linux(opt.envset, DATE);

// ---- the tests -------------------------------------------------------------------------

const tests = [];
// `chromiumOnly`: why the test cannot run in Firefox, where it does not.
const test = (name, fn, chromiumOnly = '') => tests.push({ name, fn, chromiumOnly });
const CDP = 'it drives Chromium\'s input method by Chromium\'s own protocol';
const NO_PICKER = 'Firefox offers no folder picker (showDirectoryPicker), so no page keeps a folder there';
const report = [];

let browser, page, url;
let current = '';  // the browser the tests run in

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
    await sameScreen(page, linux.png, `${system}${display}`);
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
  // A Mac's Option is its layout's AltGr: German Option+L is @, Option+Shift+7 is \.
  // Where it gives no ASCII sign (Option+F is ƒ) it is Alt, as DOS programs know it.
  ['German Mac Option', 'Down Enter Home "@[{|\\\\" Alt+F "z" Enter Tab', [
    ...OPEN_EDITOR, ...CLEAR_NAME, keyDown('AltLeft', 'Alt', ['Alt']),
    ...tap('KeyL', '@', ['Alt']), ...tap('Digit5', '[', ['Alt']), ...tap('Digit8', '{', ['Alt']),
    ...tap('Digit7', '|', ['Alt']), keyDown('ShiftLeft', 'Shift', ['Alt', 'Shift']),
    ...tap('Digit7', '\\', ['Alt', 'Shift']), keyUp('ShiftLeft', 'Shift', ['Alt']), ...tap('KeyF', 'ƒ', ['Alt']),
    keyUp('AltLeft', 'Alt'), ...tap('KeyY', 'z'), ...FINISH], '', 'MacIntel'],
  ['Shift whose release the input method swallowed', 'Space Tab', [
    ...tap('Space', ' '), keyDown('ShiftLeft', 'Shift', ['Shift']), ['compositionstart', '', ''],
    keyUp('ShiftLeft', 'Shift', [], { isComposing: true, keyCode: 229 }), ['compositionend', '', ''],
    ...tap('Tab', 'Tab')]],
];

// `platform`: what navigator.platform says, for a layout of another system.
for (const [layout, script, events, chromiumOnly, platform] of LAYOUTS) {
  test(`${layout}: the page writes the ZEB.DEF the Linux build writes for "${script}"`, async () => {
    const p = platform ? await browser.newPage() : page;
    try {
      if (platform) {
        await p.evaluateOnNewDocument((name) => {
          Object.defineProperty(Navigator.prototype, 'platform', { get: () => name });
        }, platform);
      }
      await freshRun(p);
      const before = await driveFiles(p);
      await domEvents(p, events);
      if ((await p.evaluate(() => zeb.state)) !== 'ended') throw new Error('envset did not end at Tab');
      const def = await driveFile(p, 'ZEB.DEF');
      const linux = linuxRun(before, script);
      same(def, linux.files['ZEB.DEF'], 'ZEB.DEF');
    } finally {
      if (p !== page) await p.close();
    }
  }, chromiumOnly);
}

// A phone's or tablet's soft keyboard has no Tab, Esc or arrows: a touch screen gets
// a bar of them. Each run held against the Linux build's ZEB.DEF for the same keys.
const TOUCH_RUNS = [
  [['Space', 'Space', 'Backspace', 'ArrowDown', 'Enter', 'ArrowRight', 'Delete', 'Insert', 'ArrowRight', 'ArrowLeft',
    'Home', 'Enter', 'ArrowUp', 'ArrowDown', 'Tab'], 'Space Space BS Down Enter Right Del Ins Right Left Home Enter Up Down Tab'],
  [['Space', 'Escape'], 'Space Esc'],
];
test('on a touch screen a key bar types the keys a soft keyboard lacks', async () => {
  const p = await browser.newPage();
  try {
    await p.setViewport({ width: 1100, height: 800 });
    await freshRun(p);
    if (await p.$eval('#touch-keys', (b) => b.getClientRects().length > 0).catch(() => false))
      throw new Error('the key bar shows where there is no touch screen');
    await p.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    for (const [codes, script] of TOUCH_RUNS) {
      await freshRun(p);
      const before = await driveFiles(p);
      for (const code of codes) {
        await p.tap(`#touch-keys button[data-code="${code}"]`);
        await waitFor(p, `${code} taken`, () => (zeb.eventsTaken === zeb.eventsPushed && zeb.waiting) ||
          zeb.state !== 'running');
      }
      if ((await p.evaluate(() => zeb.state)) !== 'ended') throw new Error(`envset did not end after ${script}`);
      same(await driveFile(p, 'ZEB.DEF'), linuxRun(before, script).files['ZEB.DEF'], `ZEB.DEF after ${script}`);
    }
    await p.click('#run-setup');
    if (await p.$eval('#touch-keys', (b) => b.getClientRects().length > 0))
      throw new Error('the key bar shows while setup runs');
  } finally {
    await p.close();
  }
}, 'Firefox cannot be made a touch screen over WebDriver BiDi');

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
  const text = linuxRun(files, '', {}, 'txt').text, title = titleRow(text);
  const whole = await copied(page);
  if (whole !== text) throw new Error(`with nothing selected Ctrl+C copied ${JSON.stringify(whole)}, not the screen's text`);
  for (const [what, from, to, want] of SELECTIONS) {
    await drag(page, [title + from[0], from[1]], [title + to[0], to[1]]);
    const got = await copied(page);
    if (got !== want) throw new Error(`${what}: copied ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    const shown = await pixelsDiffering(page, linux.png, { canvas: '#screen' });
    if (!(shown > 0)) throw new Error(`${what}: the selection is not shown (${shown})`);
    const planes = await pixelsDiffering(page, linux.png);
    if (planes !== 0) throw new Error(`${what}: the screen itself changed in ${planes} pixels`);
  }
  // A click takes the selection away, and leaves the Linux build's picture.
  const at = await cellPoint(page, 10, 10);
  await page.mouse.click(at.x, at.y);
  const left = await pixelsDiffering(page, linux.png, { canvas: '#screen' });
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
  // The cursor moved along the editor's line: the character it stands on.
  ['ArrowDown Enter Home a b c ArrowLeft', ['c']],
  ['ArrowDown Enter Home a b c ArrowLeft ArrowLeft ArrowLeft ArrowRight', ['b']],
];
const KEYS = { ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Enter: 'Enter', Home: 'Home', Space: 'Space' };

test('the live region says the current item, the editor\'s line and the message box', async () => {
  for (const [keys, says] of SPOKEN) {
    await freshRun(page);
    const files = await driveFiles(page);
    const pressed = keys ? keys.split(' ') : [];
    await press(page, pressed.map((k) => (k === 'Space' ? ' ' : k)));
    const screen = linuxRun(files, pressed.map((k) => KEYS[k] || `"${k}"`).join(' '), {}, 'txt').text;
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
    // A label's words stay on the line of the control they name.
    const apart = await page.evaluate(() => [...document.querySelectorAll('label')].filter((l) => {
      const control = l.querySelector('select, input');
      const words = [...l.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
      if (!control || !words || !control.getClientRects().length) return false;
      const range = document.createRange();
      range.selectNodeContents(words);
      const t = range.getBoundingClientRect(), c = control.getBoundingClientRect();
      return t.bottom <= c.top || c.bottom <= t.top;
    }).map((l) => l.firstChild.textContent.trim()));
    if (apart.length) throw new Error(`${where}: ${apart.join(', ')} on another line than its control`);
    const wide = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    if (wide > 0) throw new Error(`${where}: the page is ${wide} CSS px wider than the screen`);
    const fits = Math.floor(width * dpr) >= 640 && Math.floor((height - g.top) * dpr) >= 480;
    const k = g.w / 640;
    if (fits && (!Number.isInteger(k) || g.h !== 480 * k)) throw new Error(`${where}: no whole factor though one fits`);
    if (!fits || width * height > 4e6) continue;
    // Each emulated pixel is k x k device pixels of the screen, as the Linux build draws it.
    // The whole viewport, as the screen shows it, read at the canvas's device pixels.
    const shot = await page.screenshot({ encoding: 'base64' });
    const x0 = Math.round(g.left * dpr), y0 = Math.round(g.top * dpr);
    const bad = await pixelsDiffering(page, linux.png, { shot, k, x0, y0 });
    if (bad !== 0) throw new Error(`${where}: ${bad} device pixels differ from the Linux build's screen`);
  }
  await page.setViewport({ width: 1340, height: 1100 });
});

for (const program of ['envset', 'setup']) {
  test(`a date the page cannot read stops the start of ${program} and says so`, async () => {
    await page.goto(url.replace(`date=${DATE}`, 'date=2026-13-45') + `&program=${program}`, { waitUntil: 'load' });
    await waitFor(page, 'the start refused', () => window.zeb && zeb.state === 'failed');
    const said = await page.$eval('#status', (e) => e.textContent);
    if (!said.includes('2026-13-45') || !said.includes(program)) throw new Error(`the page says "${said}"`);
  });
}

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
}, NO_PICKER);

// ---- setup in the page's terminal ------------------------------------------------------

// build/host/setup on a drive holding `files`, the keys from a pipe (Enter a line
// end), its console in UTF-8: the exit code, what it wrote and the drive's files after.
function linuxSetup(files, keys) {
  return onDrive('zeb-setup-', files, (dir) => {
    const r = spawnSync(path.resolve(opt.setup), [], {
      cwd: dir,
      input: keys.map((k) => (k === 'Enter' ? '\n' : k)).join(''),
      env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', ZEBPC_DRIVES: `C=${dir}`, ZEBPC_DATE: DATE,
        ZEBPC_CONSOLE: 'utf8' },
    });
    return { code: r.status, text: r.stdout.toString('utf8') };
  });
}

// The Linux build's text on a terminal as the page's: xterm.js, headless, the same size.
async function linuxScreen(text) {
  const t = new HeadlessTerminal({ cols: 80, rows: 25, convertEol: true, scrollback: 0, allowProposedApi: true });
  await new Promise((resolve) => t.write(text, resolve));
  const b = t.buffer.active;
  const lines = [];
  for (let y = 0; y < t.rows; y++) lines.push(b.getLine(b.viewportY + y).translateToString(true));
  t.dispose();
  return { lines, cursor: [b.cursorX, b.cursorY] };
}

// Every file of the page's drive C, as the program sees it.
async function pageDrive(p) {
  await p.evaluate(() => zeb.flushed());
  const all = await p.evaluate(() => Object.fromEntries(FS.readdir('/c').filter((n) => n !== '.' && n !== '..')
    .map((n) => [n, Array.from(FS.readFile('/c/' + n))])));
  return Object.fromEntries(Object.entries(all).map(([n, b]) => [n, Buffer.from(b)]));
}

// The private folder that stands in for a picked one, read and written as the user's files.
const FOLDER = 'drive-c';
async function folderFiles(p) {
  const all = await p.evaluate(async (name) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
    const out = {};
    for await (const [n, h] of dir.entries())
      if (h.kind === 'file') out[n] = Array.from(new Uint8Array(await (await h.getFile()).arrayBuffer()));
    return out;
  }, FOLDER);
  return Object.fromEntries(Object.entries(all).map(([n, b]) => [n, Buffer.from(b)]));
}
async function setFolder(p, files) {
  await p.evaluate(async (name, entries) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name, { recursive: true }).catch(() => {});
    const dir = await root.getDirectoryHandle(name, { create: true });
    for (const [n, bytes] of entries) {
      const w = await (await dir.getFileHandle(n, { create: true })).createWritable();
      await w.write(new Uint8Array(bytes));
      await w.close();
    }
    window.showDirectoryPicker = async () => dir;
    document.getElementById('pick').hidden = false;
  }, FOLDER, Object.entries(files).map(([n, b]) => [n, Array.from(b)]));
}

function sameFiles(got, want, what) {
  const names = (o) => Object.keys(o).sort().join(',');
  if (names(got) !== names(want)) throw new Error(`${what}: the page has ${names(got)}, Linux ${names(want)}`);
  for (const n of Object.keys(want)) same(got[n], want[n], `${what}: ${n}`);
}

const setupWaiting = (p, run) =>
  waitFor(p, `setup run ${run} waiting for a key`, (n) => window.zeb && zeb.program === 'setup' && zeb.runs === n &&
    zeb.waiting, run);
const setupEnded = (p, run) =>
  waitFor(p, `setup run ${run} ended`, (n) => window.zeb && zeb.runs === n && zeb.state === 'ended', run);

// Real key presses into the terminal, each taken before the next.
async function typeInTerminal(p, keys) {
  await p.focus('#terminal textarea');
  for (const k of keys) {
    const taken = await p.evaluate(() => zeb.changes + ':' + zebTerminal.written().length);
    await p.keyboard.press(k);
    await p.waitForFunction((t) => zeb.state !== 'running' || zeb.stopped ||
      (zeb.waiting && zeb.changes + ':' + zebTerminal.written().length !== t), { polling: 10, timeout: 20000 }, taken);
  }
}

// One run of setup in the page, typed, held against the Linux build from the same files.
async function setupRun(p, keys, files, what) {
  const run = await p.evaluate(() => zeb.runs);
  await typeInTerminal(p, keys);
  await setupEnded(p, run);
  const linux = linuxSetup(files, keys);
  const page = await p.evaluate(async () => {
    await zebTerminal.settled();
    return { code: zeb.exitCode, text: zebTerminal.written(), screen: zebTerminal.screen(), bells: zebTerminal.bells(),
      status: document.getElementById('status').textContent };
  });
  if (page.code !== linux.code) throw new Error(`${what}: exit ${page.code}, Linux ${linux.code}`);
  if (page.text !== linux.text) throw new Error(`${what}: the text differs:\n${JSON.stringify(page.text)}\n${JSON.stringify(linux.text)}`);
  const screen = await linuxScreen(linux.text);
  if (JSON.stringify(page.screen) !== JSON.stringify(screen))
    throw new Error(`${what}: the screen differs:\n${page.screen.lines.join('\n')}\n---\n${screen.lines.join('\n')}`);
  if (!page.status.includes(`退出码 ${linux.code}`)) throw new Error(`${what}: the exit line is "${page.status}"`);
  return { linux, bells: page.bells };
}

// A page of its own, with nothing stored: its own IndexedDB and private folder.
async function freshPage(query) {
  const context = await browser.createBrowserContext();
  const p = await newTab(context, 1100, 800);
  p.on('dialog', (d) => d.accept());  // leaving while a change is stored asks first
  await p.goto(url + query, { waitUntil: 'load' });
  return { p, close: () => context.close() };
}

// setup's 80 columns on every screen: all of them visible, no wider than the page, and
// the terminal at its full size where that fits.
if (opt.setup) test('setup\'s terminal shows all its columns on narrow and wide screens', async () => {
  const { p, close } = await freshPage('&program=setup');
  try {
    await setupWaiting(p, 1);
    for (const [width, height, dpr] of [[320, 480, 1], [360, 640, 2], [768, 1024, 1], [1024, 768, 1], [1366, 768, 1]]) {
      await p.setViewport({ width, height, deviceScaleFactor: dpr });
      await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const g = await p.evaluate(() => {
        const r = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
        const box = document.getElementById('terminal').getBoundingClientRect();
        const stage = document.getElementById('stage').getBoundingClientRect();
        const footer = document.querySelector('footer').getBoundingClientRect();
        const html = document.documentElement;
        return { left: r.left, right: r.right, vw: html.clientWidth, wide: html.scrollWidth - html.clientWidth,
          font: zebTerminal.fontSize(), cut: r.bottom - stage.bottom, gap: footer.top - box.bottom };
      });
      const where = `${width}x${height} at ${dpr}: columns from ${g.left.toFixed(1)} to ${g.right.toFixed(1)}, ` +
        `font ${g.font} px`;
      if (g.left < 0 || g.right > g.vw + 0.5) throw new Error(`${where}: not all visible`);
      if (g.wide > 0) throw new Error(`${where}: the page is ${g.wide} CSS px wider than the screen`);
      if (g.cut > 0.5) throw new Error(`${where}: its last ${g.cut.toFixed(1)} CSS px rows cut off`);
      if (Math.abs(g.gap) > 0.5) throw new Error(`${where}: ${g.gap.toFixed(1)} CSS px between it and the footer`);
      if (width >= 1024 && g.font !== 16) throw new Error(`${where}: smaller than it needs to be`);
    }
    const screen = await p.evaluate(() => zebTerminal.screen().lines.join('\n'));
    if (!screen.includes('请您选择 ：[4]')) throw new Error(`the question is gone:\n${screen}`);
  } finally {
    await close();
  }
});

// Every answer of each question, Enter for each default and keys that are no
// answer, one run after another on the browser's drive C.
const ANSWERS = [
  ['Enter', 'Enter', 'Enter'], ['5', 'Enter', '0'], ['x', 'A', '0', '1'], ['1', '0', '0'], ['2', '1', '1'],
  ['3', '0', 'Enter'], ['6', 'Enter', '0'], ['7', 'z', '1', '1'], ['8', '0', '2', '0'], ['9', '1', '1'],
  ['0', '0', '0'], ['a', 'Enter', 'Enter'], ['4', 'Enter', 'Enter'],
];
if (opt.setup) test('setup in the terminal: every answer, the screens and the files as the Linux build\'s', async () => {
  const { p, close } = await freshPage('&program=setup');
  try {
    for (let i = 0; i < ANSWERS.length; i++) {
      await setupWaiting(p, i + 1);
      const before = await pageDrive(p);
      const { linux, bells } = await setupRun(p, ANSWERS[i], before, ANSWERS[i].join(' '));
      const refused = ANSWERS[i].length - 3;  // three answers taken, every other key beeps twice
      if (bells !== 2 * refused) throw new Error(`${ANSWERS[i].join(' ')}: ${bells} beeps`);
      sameFiles(await pageDrive(p), linux.files, ANSWERS[i].join(' '));
      await p.click('#again');
    }
    // The selectors store ZEB.ENV through setup's own change: as setup with those answers.
    await setupWaiting(p, ANSWERS.length + 1);
    await p.click('#run-envset');
    await waitingRun(p, ANSWERS.length + 2);
    const before = await pageDrive(p);
    await p.select('#system', '9');
    await waitingRun(p, ANSWERS.length + 3);
    const env = before['ZEB.ENV'].toString();
    sameFiles(await pageDrive(p), linuxSetup(before, ['9', env[1], env[2]]).files, 'the system selector');
  } finally {
    await close();
  }
});

// AUTOEXEC.BAT as users have it; setup on a picked folder of the user's own.
const SHAPES = {
  'CR LF': 'path c:\\dos\r\nprompt $p$g\r\n',
  'LF only': 'path c:\\dos\nprompt $p$g\n',
  'a final Ctrl+Z': 'path c:\\dos\r\nprompt $p$g\r\n\x1a',
  'no final line end': 'path c:\\dos\r\nprompt $p$g',
  'a zeb line': 'path c:\\dos\r\nZEB\r\nprompt $p$g\r\n',
  'empty': '',
  'missing': null,
};
if (opt.setup) test('a picked folder\'s AUTOEXEC.BAT of each shape gets zeb and loses it as on Linux', async () => {
  const { p, close } = await freshPage('');
  try {
    await waitingRun(p, 1);
    await p.click('#run-setup');
    await setupWaiting(p, 2);
    let run = 3;
    for (const [shape, bat] of Object.entries(SHAPES)) {
      await setFolder(p, bat === null ? {} : { 'AUTOEXEC.BAT': Buffer.from(bat, 'latin1') });
      await p.click('#pick');
      for (const keys of [['Enter', 'Enter', '1'], ['Enter', 'Enter', '0']]) {
        await setupWaiting(p, run);
        if ((await p.evaluate(() => zeb.driveKind)) !== 'folder') throw new Error('not on the folder');
        const before = await folderFiles(p);
        const { linux } = await setupRun(p, keys, before, `${shape}, ${keys.join(' ')}`);
        sameFiles(await folderFiles(p), linux.files, `${shape}, ${keys.join(' ')}: the folder`);
        run++;
        if (keys[2] === '1') await p.click('#again');
      }
    }
    // A journal setup did not write: it is left alone and setup says so, exit 1.
    const foreign = { 'ZEBSETUP.$$$': Buffer.from('a file of mine\r\n') };
    await setFolder(p, foreign);
    await p.click('#pick');
    await setupEnded(p, run);
    const linux = linuxSetup(foreign, []);
    const page = await p.evaluate(() => [zeb.exitCode, zebTerminal.written()]);
    if (page[0] !== 1 || linux.code !== 1 || page[1] !== linux.text) throw new Error(`foreign journal: ${page}, Linux ${linux.code}`);
    sameFiles(await folderFiles(p), foreign, 'foreign journal');
    if (!(await p.$eval('#status', (e) => e.textContent)).includes('退出码 1')) throw new Error('no exit line');
    if (await p.$eval('#again', (e) => e.hidden)) throw new Error('no button to run setup again');
  } finally {
    await close();
  }
});

// The tab closed at each change setup makes to drive C, then opened again: the
// next run puts it right and ends with the files of a run never stopped. On the
// browser's drive and on a picked folder.
for (const kind of ['browser', 'folder']) if (opt.setup) test(`a tab closed at any change of setup is put right by the next run (${kind})`, async () => {
  const bat = Buffer.from(SHAPES['CR LF'], 'latin1');
  const keys = ['7', '0', '1'];
  const files = (p) => (kind === 'folder' ? folderFiles(p) : pageDrive(p));
  let n = 1;
  let unfinished = 0;  // stops that left setup's journal or scratch files for the next run
  for (;; n++) {
    // envset first, whose changes are not counted; then setup, stopped at its n-th.
    const { p, close } = await freshPage(`&stop-at=${n}`);
    try {
      await waitingRun(p, 1);
      if (kind === 'folder') {
        await setFolder(p, { 'AUTOEXEC.BAT': bat });
        await p.click('#pick');
      } else {
        await p.evaluate((bytes) => restartWith(() => replaceDriveFile('AUTOEXEC.BAT', new Uint8Array(bytes))),
          Array.from(bat));
      }
      await waitingRun(p, 2);
      if ((await p.evaluate(() => zeb.driveKind)) !== kind) throw new Error(`drive C is not the ${kind}'s`);
      const seed = await files(p);
      same(seed['AUTOEXEC.BAT'], bat, 'AUTOEXEC.BAT before');
      const clean = linuxSetup(seed, keys);
      await p.click('#run-setup');
      await waitFor(p, 'setup waiting or stopped', () => zeb.runs === 3 && (zeb.waiting || zeb.stopped));
      if (!(await p.evaluate(() => zeb.stopped))) await typeInTerminal(p, keys);
      const stopped = await p.evaluate(() => zeb.stopped);
      if (!stopped) {
        await setupEnded(p, 3);
        sameFiles(await files(p), clean.files, 'the run not stopped');
        break;
      }
      // Opened again: envset first, which leaves setup's files alone, shows what the stop left.
      await p.goto(url, { waitUntil: 'load' });
      await waitingRun(p, 1);
      if ((await p.evaluate(() => zeb.driveKind)) !== kind) throw new Error(`drive C is not the ${kind}'s again`);
      const left = await files(p);
      if (Object.keys(left).some((name) => name.endsWith('.$$$'))) unfinished++;
      await p.click('#run-setup');
      await setupWaiting(p, 2);
      await typeInTerminal(p, keys);
      await setupEnded(p, 2);
      sameFiles(await files(p), clean.files, `closed at change ${n}, then a run`);
    } finally {
      await close();
    }
  }
  report.push(`${current}, setup on the ${kind}'s drive: the tab closed at each of its ${n - 1} calls on drive C's store, ` +
    `each put right (${unfinished} left a change half made)`);
  if (unfinished === 0) throw new Error(`none of ${n - 1} stops left anything to put right: the stop never came`);
}, kind === 'folder' ? NO_PICKER : '');

if (opt.setup) test('envset after setup shows the system setup chose', async () => {
  const { p, close } = await freshPage('&program=setup');
  try {
    await setupWaiting(p, 1);
    await setupRun(p, ['7', '0', '0'], {}, '7 0 0');
    const told = await p.$eval('#machine-line', (e) => e.textContent);
    if (!told.includes('(7)') || !told.includes('EGA')) throw new Error(`machine line after setup "${told}"`);
    await p.click('#run-envset');
    await waitingRun(p, 2);
    const line = await p.$eval('#machine-line', (e) => e.textContent);
    if (!line.includes('(7)') || !line.includes('EGA')) throw new Error(`machine line "${line}"`);
    const linux = linuxRun(await pageDrive(p), '');
    const differing = await pixelsDiffering(p, linux.png);
    if (differing !== 0) throw new Error(`${differing} pixels differ from envset's on Linux`);
    if (opt['setup-shot'] && current === 'chromium') {
      await p.click('#run-setup');
      await setupWaiting(p, 3);
      await typeInTerminal(p, ['Enter', 'Enter']);
      await p.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
      await p.screenshot({ path: opt['setup-shot'] });
    }
  } finally {
    await close();
  }
});

// Reading ZEB.ENV for the machine line boots a machine of its own: another tab's
// change must wait for the run's end, not take the machine from under envset.
test('a change another tab stores leaves the running envset whole, and shows when it ends', async () => {
  const context = await browser.createBrowserContext();
  const errors = [];
  try {
    const [a, b] = [await context.newPage(), await context.newPage()];
    for (const p of [a, b]) {
      await p.setViewport({ width: 1100, height: 800 });
      p.on('pageerror', (e) => errors.push(e.message));
      await p.goto(url, { waitUntil: 'load' });
      await waitingRun(p, 1);
    }
    const before = await driveFiles(a);
    await b.select('#system', '9');
    await waitingRun(b, 2);
    await waitFor(a, 'the other tab\'s ZEB.ENV', () => { const f = zeb.readFile('ZEB.ENV'); return f && f[0] === 0x39; });
    const keys = [' ', ' ', 'ArrowDown', 'Backspace', 'Tab'];
    await a.bringToFront();
    await a.focus('#keys');
    await press(a, keys);
    await ended(a);
    same(await driveFile(a, 'ZEB.DEF'), linuxRun(before, 'Space Space Down BS Tab').files['ZEB.DEF'], 'ZEB.DEF');
    const line = await a.$eval('#machine-line', (e) => e.textContent);
    if (!line.includes('(9)')) throw new Error(`machine line after the run "${line}"`);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  } finally {
    await context.close();
  }
});

// ---- running them ----------------------------------------------------------------------

const server = await serve(opt.site);
url = `http://127.0.0.1:${server.address().port}/index.html?date=${DATE}`;
current = opt.firefox ? 'firefox' : 'chromium';
const profile = fs.mkdtempSync(path.join(os.tmpdir(), `zeb-${current}-`));
const count = { passed: 0, failed: 0, skipped: 0 };
try {
  browser = await startBrowser(current, opt.firefox || opt.chromium, profile);
  console.log(`in ${await browser.version()}`);
  page = await newTab(browser, 1340, 1100);
  await runTests(tests, count, { only: opt.only, skip: (t) => (opt.firefox ? t.chromiumOnly : '') });
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
for (const line of report) console.log(line);
console.log(`browser: ${count.passed} passed, ${count.failed} failed`);
process.exit(count.failed ? 1 : 0);
