// Drive C of the page as the browser keeps it: two tabs saving in turn, site data
// blocked, a full or failing store, a tab closed right after a save, the page
// opened as a file. Checked against what IndexedDB holds and against the Linux
// build run with the same keys. Chromium, and Firefox ESR where it is installed
// (what it cannot be driven to do is skipped, with the reason).
//
//   node store_test.mjs --site build-web/site --envset build/host/envset [--chromium PATH] [--firefox PATH]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import {
  ended, linux, newTab, pixelsDiffering, press, runs, runTests, sameScreen, serve, startBrowser, waitFor, waitingRun,
} from './harness.mjs';

const { values: opt } = parseArgs({
  options: {
    site: { type: 'string' },
    envset: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    firefox: { type: 'string', default: '/usr/bin/firefox-esr' },
    only: { type: 'string' },  // the tests whose names match
  },
});
if (!opt.site || !opt.envset) {
  console.error('usage: store_test.mjs --site DIR --envset BIN [--chromium PATH] [--firefox PATH]');
  process.exit(2);
}

const DATE = '2024-05-06';
const linuxRun = linux(opt.envset, DATE);

// ---- browsers ----------------------------------------------------------------------

const profiles = [];
// A browser of its own, with its own profile: `prefs` are the profile's settings.
async function launch(kind, prefs = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `zeb-${kind}-`));
  profiles.push(profile);
  if (kind === 'chromium') {
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(prefs));
    return startBrowser(kind, opt.chromium, profile);
  }
  return startBrowser(kind, opt.firefox, profile, prefs);
}

async function open(context, url) {
  const page = await newTab(context, 1000, 900);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// ---- what IndexedDB holds -------------------------------------------------------------

// The files of drive C in the origin's IndexedDB, by name: this page's store, or
// emscripten's IDBFS as the page once used. Looking never creates a database.
async function stored(page) {
  const got = await page.evaluate(async () => {
    const openDb = (name) => new Promise((resolve) => {
      const r = indexedDB.open(name);
      r.onupgradeneeded = () => r.transaction.abort();
      r.onsuccess = () => resolve(r.result);
      r.onerror = (e) => { e.preventDefault(); resolve(null); };
    });
    const all = (store) => Promise.all([store.getAllKeys(), store.getAll()].map((r) =>
      new Promise((resolve) => { r.onsuccess = () => resolve(r.result); })));
    const out = {};
    const names = (await indexedDB.databases()).map((d) => d.name);
    for (const [name, storeName, nameOf, bytesOf] of [
      ['/c', 'FILE_DATA', (k) => k.replace(/^\/c\/?/, ''), (v) => v.contents],
      ['zeb-drive', 'files', (k, v) => v.name, (v) => v.data],  // over the old one's
    ]) {
      if (!names.includes(name)) continue;
      const db = await openDb(name);
      if (!db) continue;
      if (db.objectStoreNames.contains(storeName)) {
        const [keys, values] = await all(db.transaction(storeName).objectStore(storeName));
        keys.forEach((k, i) => {
          const bytes = bytesOf(values[i]);
          if (bytes) out[nameOf(k, values[i])] = Array.from(bytes);
        });
      }
      db.close();
    }
    return out;
  });
  return Object.fromEntries(Object.entries(got).map(([k, v]) => [k, Buffer.from(v)]));
}

function expectFile(files, name, want, what) {
  const got = files[name];
  if (want === null) {
    if (got) throw new Error(`${what}: ${name} is stored (${got.toString('hex')}), it should not be`);
    return;
  }
  if (!got || !got.equals(want))
    throw new Error(`${what}: ${name} stored ${got ? got.toString('hex') : 'nowhere'}, want ${want.toString('hex')}`);
}

const exitedWell = (page) => waitFor(page, 'envset ended with 0', () => window.zeb && zeb.state === 'ended' &&
  document.getElementById('status').textContent.includes('退出码 0'));

async function again(page) {
  // Chromium draws no frames in a tab behind, which a click waits for; Firefox
  // (over WebDriver BiDi) does, and does not bring a tab to the front.
  if (chromium) await page.bringToFront();
  const n = await runs(page);
  await page.click('#again');
  await waitingRun(page, n + 1);
}

// Keys by their KeyboardEvent key values, as both browsers' drivers take them.
async function keys(page, list) {
  if (chromium) await page.bringToFront();  // the tab the user types in
  await page.focus('#keys');
  await press(page, list.map((k) => (k === 'Space' ? ' ' : k)));
}

// ---- the tests ---------------------------------------------------------------------------

const tests = [];
// `why`: what keeps the other browser out, printed when it is skipped.
const test = (name, browsers, fn, why = 'needs the DevTools protocol') => tests.push({ name, browsers, fn, why });

let url, fileUrl;
let chromium = true;  // the browser now driven

test('two tabs: each stores only what it changed, and an old tab reads what the other stored', ['chromium', 'firefox'],
  async (browser) => {
    const context = await browser.createBrowserContext();
    const b = await open(context, url);  // the older tab: the first visit, ZEB.DEF made with the defaults
    await waitingRun(b, 1);
    const a = await open(context, url);
    await waitingRun(a, 1);
    // A sets EGA: a ZEB.ENV B never saw.
    await a.select('#display', '0');
    await waitingRun(a, 2);
    const env = (await stored(a))['ZEB.ENV'];
    if (!env || env.toString()[1] !== '0') throw new Error(`ZEB.ENV ${env}`);
    const first = (await stored(a))['ZEB.DEF'];
    await keys(a, ['Space', 'Tab']);
    await exitedWell(a);
    const afterA = linuxRun({ 'ZEB.DEF': first, 'ZEB.ENV': env }, 'Space Tab').files;
    expectFile(await stored(a), 'ZEB.DEF', afterA['ZEB.DEF'], 'A saved');

    // Esc in B reads ZEB.DEF again (A's now) and writes it back dated: A's record stays.
    await keys(b, ['Escape']);
    await exitedWell(b);
    let files = await stored(b);
    expectFile(files, 'ZEB.DEF', afterA['ZEB.DEF'], 'after Esc in the old tab');
    expectFile(files, 'ZEB.ENV', env, 'after Esc in the old tab');
    // B saves its own change over A's record; A's ZEB.ENV, made after B opened, stays.
    await again(b);
    await keys(b, ['Backspace', 'Tab']);
    await exitedWell(b);
    const afterB = linuxRun(afterA, 'BS Tab').files;
    files = await stored(b);
    expectFile(files, 'ZEB.DEF', afterB['ZEB.DEF'], 'B saved');
    expectFile(files, 'ZEB.ENV', env, 'B saved');
    const line = await b.$eval('#machine-line', (e) => e.textContent);
    if (!line.includes('EGA')) throw new Error(`B's machine line does not show A's EGA: "${line}"`);

    // Two saves in one tick: both complete, and one of them is stored whole.
    await again(a);
    await again(b);
    await keys(a, ['Space']);
    await keys(b, ['Space', 'Space']);
    await Promise.all([keys(a, ['Tab']), keys(b, ['Tab'])]);
    await Promise.all([exitedWell(a), exitedWell(b)]);
    const byA = linuxRun(afterB, 'Space Tab').files['ZEB.DEF'];
    const byB = linuxRun(afterB, 'Space Space Tab').files['ZEB.DEF'];
    const def = (await stored(a))['ZEB.DEF'];
    if (!def || !(def.equals(byA) || def.equals(byB)))
      throw new Error(`two saves at once left ${def && def.toString('hex')}, neither whole save`);
    await context.close();
  });

// A drive the page kept with emscripten's IDBFS before it had a store of its own
// is the drive of the first visit since.
test('the drive an older page kept is the one this page starts on', ['chromium', 'firefox'], async (browser) => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(new URL('/zeb.css', url).href);  // the origin, without the page
  const old = linuxRun({}, 'Space Space Tab').files['ZEB.DEF'];
  await page.evaluate(async (bytes) => {
    const open = indexedDB.open('/c', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA');
    const db = await new Promise((resolve) => { open.onsuccess = () => resolve(open.result); });
    const tx = db.transaction('FILE_DATA', 'readwrite');
    tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o40777 }, '/c');
    tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, '/c/ZEB.DEF');
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
  }, Array.from(old));
  await page.goto(url, { waitUntil: 'load' });
  await waitingRun(page, 1);
  await sameScreen(page, linuxRun({ 'ZEB.DEF': old }, '').png, 'the first screen on the old drive');
  await keys(page, ['Space', 'Tab']);
  await exitedWell(page);
  expectFile(await stored(page), 'ZEB.DEF', linuxRun({ 'ZEB.DEF': old }, 'Space Tab').files['ZEB.DEF'], 'saved');
  await context.close();
});

// The browsers' own settings that leave the page no store: a drive in memory, and
// the page says so and how to keep it. Chromium's "sites may not save data" and
// Firefox's cookies blocked; Firefox with a 1 KB limit cannot even open the store.
const NO_STORE = [
  { name: 'site data blocked', says: '不让本站保存数据', why: 'needs the DevTools protocol',
    prefs: { chromium: { profile: { default_content_setting_values: { cookies: 2 } } },
      firefox: { 'network.cookie.cookieBehavior': 2 } } },
  { name: 'a storage limit too small to open the store', says: '存储空间不够', why: 'a Firefox setting',
    prefs: { firefox: { 'dom.quotaManager.temporaryStorage.fixedLimit': 1 } } },
];
for (const c of NO_STORE) {
  test(`${c.name}: the drive is in memory and the page says so`, Object.keys(c.prefs), async (_, kind) => {
    const browser = await launch(kind, c.prefs[kind]);
    try {
      const page = await open(browser.defaultBrowserContext(), url);
      await waitingRun(page, 1);
      const drive = await page.evaluate(() => [zeb.driveKind, document.getElementById('drive-note').textContent]);
      if (drive[0] !== 'memory' || !drive[1].includes(c.says) || !drive[1].includes('不会留下') ||
          !drive[1].includes('下载 ZEB.DEF'))
        throw new Error(`drive ${drive[0]}: "${drive[1]}"`);
      await sameScreen(page, linuxRun({}, '').png, 'first screen');
      await keys(page, ['Space', 'Tab']);
      await exitedWell(page);
    } finally {
      await browser.close();
    }
  }, c.why);
}

// Each case: how the store fails, the keys after it, and what must be stored then.
const FAILURES = [
  {
    name: 'a 10-byte quota on a first visit',
    browsers: ['chromium'],
    async arrange(page, context) {
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 10 });
    },
    // ZEB.DEF made with the defaults cannot be kept: the program's box, then the dialog.
    async act(page) {
      await waitingRun(page, 1);
      const clean = linuxRun({}, '').png;
      if ((await pixelsDiffering(page, clean)) === 0) throw new Error('no message box');
      await keys(page, ['Escape']);
      await sameScreen(page, clean, 'the dialog after the box');
      await keys(page, ['Space', 'Tab']);
    },
    want: () => ({ 'ZEB.DEF': null }),
  },
  {
    name: 'the site\'s storage cleared while the dialog waits',
    browsers: ['chromium'],
    async act(page) {
      await waitingRun(page, 1);
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'indexeddb' });
      await keys(page, ['Space', 'Tab', 'r', 'f', 'Escape']);  // drive failure twice, F: the program's box
      const note = await page.$eval('#store-note', (e) => e.textContent);
      if (!note.includes('存储被清除')) throw new Error(`the page says "${note}"`);
    },
    ended: true,
    want: () => ({ 'ZEB.DEF': null }),
  },
  { name: 'a transaction aborted at the save, then R', browsers: ['chromium', 'firefox'], aborts: 1 },
  { name: 'a transaction aborted at the save twice, then R and F', browsers: ['chromium', 'firefox'], aborts: 2 },
];

// The store of ZEB.DEF aborts `aborts` times: the critical-error box the Linux build
// shows for a failing drive; R stores it, F after a second failure keeps the old file.
async function abortedSave(page, aborts, before) {
  await waitingRun(page, await runs(page));
  await page.evaluate((n) => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const r = put.apply(this, args);
      if (args[1] === 'ZEB.DEF') {
        if (--n === 0) IDBObjectStore.prototype.put = put;
        this.transaction.abort();
      }
      return r;
    };
  }, aborts);
  await keys(page, ['Space', 'Tab']);
  const counted = linuxRun(before, 'Space', { ZEBPC_COUNTS: '1' }).stderr.match(/C=(\d+)/);
  const faults = { ZEBPC_FAULTS: `C:general-failure@${counted[1]}*1` };
  const snap = path.join(os.tmpdir(), `zeb-box-${process.pid}.png`);
  const linuxBox = linuxRun(before, `Space Tab snap:${snap} "r"`, faults);
  await sameScreen(page, fs.readFileSync(snap), 'the critical-error box');
  fs.rmSync(snap);
  if (aborts === 1) {
    await keys(page, ['r']);
    await exitedWell(page);
    return linuxBox.files['ZEB.DEF'];
  }
  await keys(page, ['r', 'f']);
  await keys(page, ['Escape']);  // the program's own box: the save failed
  await ended(page);
  return before['ZEB.DEF'];
}

for (const f of FAILURES) {
  test(`a store that fails (${f.name}): the program's box, no freeze, the old file kept`, f.browsers,
    async (browser) => {
      const context = await browser.createBrowserContext();
      const page = await newTab(context, 1000, 900);
      if (f.arrange) await f.arrange(page, context);
      await page.goto(url, { waitUntil: 'load' });
      let want;
      if (f.act) {
        await f.act(page);
        await (f.ended ? ended(page) : exitedWell(page));
        want = f.want();
      } else {
        await waitingRun(page, 1);
        const before = await stored(page);
        if (!before['ZEB.DEF']) throw new Error('no ZEB.DEF stored at the first visit');
        want = { 'ZEB.DEF': await abortedSave(page, f.aborts, before) };
      }
      const files = await stored(page);
      for (const [name, bytes] of Object.entries(want)) expectFile(files, name, bytes, 'after the failure');
      // The page goes on: another run starts and stops.
      await again(page);
      for (let i = 0; i < 4 && (await page.evaluate(() => zeb.state)) === 'running'; i++) await keys(page, ['Escape']);
      await ended(page);
      await context.close();
    });
}

// A folder renamed (as DOS may) whose store fails: the next look at the store
// brings back the old folder with what it held, as the store still keeps it.
test('a folder rename that fails to store: the old folder comes back whole', ['chromium', 'firefox'], async (browser) => {
  const context = await browser.createBrowserContext();
  const page = await open(context, url);
  await waitingRun(page, 1);
  const got = await page.evaluate(async () => {
    const root = FS.open('/c', 'r').fd;
    FS.mkdir('/c/OLD');
    FS.writeFile('/c/OLD/A.TXT', 'kept');
    if ((await drive.mirror(4, root, 'OLD')) !== 0) return 'the folder was not stored';
    FS.rename('/c/OLD', '/c/NEW');
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const r = put.apply(this, args);
      if (args[1] === 'NEW') this.transaction.abort();
      return r;
    };
    const renamed = await drive.mirror(3, root, 'OLD', root, 'NEW');
    IDBObjectStore.prototype.put = put;
    if (renamed === 0) return 'the rename was stored';
    await drive.refresh();
    const has = (p) => FS.analyzePath(p).exists;
    return [has('/c/NEW'), has('/c/OLD'), has('/c/OLD/A.TXT') && FS.readFile('/c/OLD/A.TXT', { encoding: 'utf8' })];
  });
  if (JSON.stringify(got) !== JSON.stringify([false, true, 'kept']))
    throw new Error(`after the refresh: ${JSON.stringify(got)} (NEW there, OLD there, OLD/A.TXT)`);
  expectFile(await stored(page), 'OLD/A.TXT', Buffer.from('kept'), 'after the failed rename');
  await context.close();
});

// The picked folder (the browser's private folder standing in) removed while the
// dialog waits: the save is the program's drive error, and the page says why.
test('a picked folder that is gone: the program\'s box, no freeze, said on the page', ['chromium'], async (browser) => {
  const context = await browser.createBrowserContext();
  const page = await open(context, url);
  await waitingRun(page, 1);
  await page.evaluate(() => {
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('gone', { create: true });
    document.getElementById('pick').hidden = false;
  });
  await page.click('#pick');
  await waitingRun(page, 2);
  if ((await page.evaluate(() => zeb.driveKind)) !== 'folder') throw new Error('not on the folder');
  await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('gone', { recursive: true }));
  await keys(page, ['Space', 'Tab', 'r', 'f', 'Escape']);  // drive failure twice, F: the program's box
  await ended(page);
  const note = await page.$eval('#store-note', (e) => e.textContent);
  if (!note.includes('“gone” 已不在了')) throw new Error(`the page says "${note}"`);
  await context.close();
}, 'Firefox has no folder picker, nor permissions on its private folder');

// Closed 0, 1 and 5 ms after Tab (three times each): the save is stored, or the
// page asked before it closed and, kept open, finished it.
test('a tab closed right after Tab keeps the save, or asks first', ['chromium', 'firefox'], async (browser) => {
  const context = await browser.createBrowserContext();
  const outcomes = [];
  let before = null;
  for (const ms of [0, 1, 5, 0, 1, 5, 0, 1, 5]) {
    const page = await open(context, url);
    await waitingRun(page, 1);
    before = await stored(page);
    const want = linuxRun(before, 'Space Tab').files['ZEB.DEF'];
    await keys(page, ['Space']);
    const asked = new Promise((resolve) => {
      page.on('dialog', (d) => { resolve('asked'); d.dismiss().catch(() => {}); });
      page.once('close', () => resolve('closed'));
    });
    await page.keyboard.press('Tab');
    await new Promise((r) => setTimeout(r, ms));
    await page.close({ runBeforeUnload: true });
    const how = await asked;
    if (how === 'asked') {
      await exitedWell(page);
      await page.close();
    }
    outcomes.push(`${ms} ms ${how}`);
    const check = await open(context, url);
    await waitingRun(check, 1);
    expectFile(await stored(check), 'ZEB.DEF', want, `closed ${ms} ms after Tab (${how})`);
    await check.close();
  }
  await context.close();
  return outcomes.join(', ');
});

test('opened as a file', ['chromium', 'firefox'], async (browser, kind) => {
  const page = await open(browser.defaultBrowserContext(), fileUrl);
  if (kind === 'chromium') {
    // Chromium fetches nothing for a file page: the page says how to serve it.
    await waitFor(page, 'the page failed', () => window.zeb && zeb.state === 'failed');
    const text = await page.$eval('#status', (e) => e.textContent);
    if (!text.includes('python3 -m http.server')) throw new Error(`status "${text}"`);
  } else {
    await waitingRun(page, 1);  // Firefox runs it
  }
  await page.close();
});

// ---- running them -------------------------------------------------------------------------

const server = await serve(opt.site);
url = `http://127.0.0.1:${server.address().port}/index.html?date=${DATE}`;
fileUrl = `file://${path.resolve(opt.site)}/index.html?date=${DATE}`;
const count = { passed: 0, failed: 0, skipped: 0 };
try {
  for (const kind of ['chromium', 'firefox']) {
    const exe = kind === 'chromium' ? opt.chromium : opt.firefox;
    if (!fs.existsSync(exe)) {
      console.log(`skip ${kind}: ${exe} is not installed`);
      count.skipped += tests.length;
      continue;
    }
    const browser = await launch(kind);
    chromium = kind === 'chromium';
    try {
      await runTests(tests, count, { prefix: `[${kind}] `, only: opt.only, args: [browser, kind],
        skip: (t) => (t.browsers.includes(kind) ? '' : t.why) });
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
}
console.log(`store: ${count.passed} passed, ${count.failed} failed, ${count.skipped} skipped`);
process.exit(count.failed ? 1 : 0);
