// What the browser tests share: the site served on the loopback, the Linux build
// run on a drive of its own, the browsers and the running of their tests, and the
// page waited for and compared.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

// ---- serving the folder, on the loopback only --------------------------------------

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

// What was asked of the server, and its answer.
export const served = [];

export function serve(folder) {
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

// envset headless on a drive holding `files`; the drive's files and the screen at the
// end, as a picture (png) or as its text (txt) (the keys' own snap: pictures are the
// caller's), and what it said on standard error.
export const linux = (envset, date) => function linuxRun(files, keys, env = {}, snapshot = 'png') {
  return onDrive('zeb-linux-', files, (dir) => {
    const snap = path.join(dir, '..', path.basename(dir) + '.' + snapshot);
    let stderr = '';
    try {
      execFileSync(envset, [], {
        env: { ...process.env, ZEBPC_DRIVES: `C=${dir}`, ZEBPC_DISPLAY: 'headless', ZEBPC_DATE: date,
          ZEBPC_KEYS: keys, ZEBPC_SNAPSHOT: snap, ...env },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
    } catch (e) {
      if (e.status !== 3) throw new Error(`envset exited ${e.status}: ${e.stderr}`);  // 3: the keys ran out, as wanted
      stderr = e.stderr.toString();
    }
    const out = { stderr };
    if (snapshot === 'txt') out.text = fs.readFileSync(snap, 'utf8');
    else out.png = fs.readFileSync(snap);
    fs.rmSync(snap);
    return out;
  });
};

// `run` on a temporary drive folder holding `files`: what it returns, with the drive's
// files after it; the folder is removed.
export function onDrive(prefix, files, run) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  const out = run(dir);
  out.files = {};
  for (const name of fs.readdirSync(dir)) out.files[name] = fs.readFileSync(path.join(dir, name));
  fs.rmSync(dir, { recursive: true });
  return out;
}

// ---- browsers and their tests ------------------------------------------------------------

// Chromium, or Firefox ESR over WebDriver BiDi with `firefoxPrefs`, headless, on the
// profile folder given.
export function startBrowser(kind, executablePath, userDataDir, firefoxPrefs) {
  if (kind === 'chromium')
    return puppeteer.launch({ executablePath, headless: true, userDataDir,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'] });
  return puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir,
    extraPrefsFirefox: firefoxPrefs });
}

// A new tab of `context` at the size given, its script errors printed.
export async function newTab(context, width, height) {
  const page = await context.newPage();
  await page.setViewport({ width, height });
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  return page;
}

// Runs the tests whose names (after `prefix`) `only` finds, each t.fn(...args), skipping
// those skip(t) gives a reason for; prints each outcome and adds it to `count`.
export async function runTests(tests, count, { prefix = '', only, skip = () => '', args = [] } = {}) {
  for (const t of tests) {
    const name = prefix + t.name;
    if (only && !new RegExp(only).test(name)) continue;
    const why = skip(t);
    if (why) {
      console.log(`skip ${name}: ${why}`);
      count.skipped++;
      continue;
    }
    try {
      const note = await t.fn(...args);
      count.passed++;
      console.log(`ok   ${name}${note ? ` (${note})` : ''}`);
    } catch (e) {
      count.failed++;
      console.log(`FAIL ${name}\n     ${process.env.ZEB_STACK ? e.stack : e.message}`);
    }
  }
}

// ---- the page ------------------------------------------------------------------------

export async function waitFor(page, what, fn, arg) {
  try {
    await page.waitForFunction(fn, { timeout: 20000, polling: 20 }, arg);
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify({ ...window.zeb, readFile: undefined,
      status: document.getElementById('status').textContent })).catch(() => '?');
    throw new Error(`${what}: not reached (${state})`);
  }
}
// The next run of envset waits for its first key.
export const waitingRun = (page, run) =>
  waitFor(page, `run ${run} waiting for a key`, (n) => window.zeb && zeb.runs === n && zeb.waiting, run);
export const ended = (page) => waitFor(page, 'envset ended', () => window.zeb && zeb.state === 'ended');
export const runs = (page) => page.evaluate(() => zeb.runs);

export async function driveFile(page, name) {
  await page.evaluate(() => zeb.flushed());
  const bytes = await page.evaluate((n) => { const b = zeb.readFile(n); return b && Array.from(b); }, name);
  return bytes && Buffer.from(bytes);
}
export async function driveFiles(page) {
  const files = {};
  for (const name of ['ZEB.ENV', 'ZEB.DEF']) {
    const b = await driveFile(page, name);
    if (b) files[name] = b;
  }
  return files;
}

// Pixels that differ from a PNG's, each PNG pixel k x k of the picture's from (x0, y0)
// on, both decoded by the browser itself. The picture is the emulated one (zeb.picture),
// whatever size the canvas is shown at; `canvas` names another, drawn at its whole factor;
// `shot`, a screenshot PNG, is read with the factor and place given.
export async function pixelsDiffering(page, png, { canvas, shot, k, x0 = 0, y0 = 0 } = {}) {
  return page.evaluate(async (b64, canvas, shot, k, x0, y0) => {
    const decode = async (b64) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const bmp = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      const off = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
      off.drawImage(bmp, 0, 0);
      return { w: bmp.width, h: bmp.height, px: off.getImageData(0, 0, bmp.width, bmp.height).data };
    };
    const want = await decode(b64);
    let got;
    if (shot) {
      got = await decode(shot);
      if (got.w < x0 + want.w * k || got.h < y0 + want.h * k) return `a screenshot of ${got.w}x${got.h}`;
    } else {
      const c = canvas ? document.querySelector(canvas) : zeb.picture;
      k = c.width / want.w;
      if (!Number.isInteger(k) || c.height !== want.h * k)
        return `a picture of ${c.width}x${c.height}, the PNG ${want.w}x${want.h}`;
      got = { w: c.width, h: c.height, px: c.getContext('2d').getImageData(0, 0, c.width, c.height).data };
    }
    let n = 0;
    for (let y = 0; y < want.h * k; y++)
      for (let x = 0; x < want.w * k; x++) {
        const i = ((y0 + y) * got.w + x0 + x) * 4, j = (Math.floor(y / k) * want.w + Math.floor(x / k)) * 4;
        if (got.px[i] !== want.px[j] || got.px[i + 1] !== want.px[j + 1] || got.px[i + 2] !== want.px[j + 2]) n++;
      }
    return n;
  }, png.toString('base64'), canvas, shot, k, x0, y0);
}

// The emulated screen shows what the Linux build's PNG shows; else both are kept, named
// by `what`, and the error says where.
export async function sameScreen(page, png, what) {
  const differing = await pixelsDiffering(page, png);
  if (differing === 0) return;
  const out = path.join(os.tmpdir(), `zeb-web-${what.replace(/\W+/g, '-')}`);
  fs.writeFileSync(out + '-linux.png', png);
  const picture = await page.evaluate(() => zeb.picture.toDataURL('image/png'));
  fs.writeFileSync(out + '-page.png', Buffer.from(picture.split(',')[1], 'base64'));
  throw new Error(`${what}: ${differing} pixels differ from the Linux build's (${out}-linux.png, ${out}-page.png)`);
}

export function same(a, b, what) {
  if (!a || !b || !a.equals(b)) throw new Error(`${what}: page ${a && a.toString('hex')}, Linux ${b && b.toString('hex')}`);
}

export async function press(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await page.waitForFunction(() => zeb.waiting || zeb.state !== 'running', { polling: 10 });
  }
}
