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

function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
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

// envset headless on a drive holding `files`; the drive's files and the screen at the end.
function linuxRun(files, keys) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-linux-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  const snap = path.join(dir, '..', path.basename(dir) + '.png');
  try {
    execFileSync(opt.envset, [], {
      env: { ...process.env, ZEBPC_DRIVES: `C=${dir}`, ZEBPC_DISPLAY: 'headless', ZEBPC_DATE: DATE,
        ZEBPC_KEYS: keys, ZEBPC_SNAPSHOT: snap },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch (e) {
    if (e.status !== 3) throw new Error(`envset exited ${e.status}: ${e.stderr}`);  // 3: the keys ran out, as wanted
  }
  const out = { png: fs.readFileSync(snap), files: {} };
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
    const screen = document.getElementById('screen');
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
const test = (name, fn) => tests.push({ name, fn });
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
      const canvas = await page.$eval('#screen', (c) => c.toDataURL('image/png'));
      fs.writeFileSync(out + '-page.png', Buffer.from(canvas.split(',')[1], 'base64'));
      throw new Error(`${differing} pixels differ (${out}-linux.png, ${out}-page.png)`);
    }
  });
}

test('real key presses step the drive and Tab writes the ZEB.DEF the Linux build writes', async () => {
  await waitingRun(page, await runs(page));
  const before = await driveFiles(page);
  const keys = ['Space', 'Space', 'ArrowDown', 'ArrowDown', 'Backspace', 'Tab'];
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
});

// ---- running them ----------------------------------------------------------------------

const server = await serve(opt.site);
url = `http://127.0.0.1:${server.address().port}/index.html?date=${DATE}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zeb-chromium-'));
let passed = 0, failed = 0;
try {
  browser = await puppeteer.launch({
    executablePath: opt.chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1340, height: 1100 });
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  for (const t of tests) {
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
