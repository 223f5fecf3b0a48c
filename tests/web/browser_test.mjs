// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core,
// the built folder served on 127.0.0.1. What the page shows and writes is held
// against the Linux build run on the same drive with the same keys.
//
//   node browser_test.mjs --site build-web/site --envset build/host/envset [--shot docs/x.png]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import puppeteer from 'puppeteer-core';

import { driveFile, driveFiles, ended, linux, pixelsDiffering, press, runs, same, serve, waitingRun } from './harness.mjs';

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
const linuxRun = linux(opt.envset, DATE);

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
