// The browser build and the desktop syncing through one WebDAV folder: Debian's Apache on
// 127.0.0.1 (tests/sync/webdav-server.sh) with the CORS headers the page's origin needs, the
// page in chromium and the native `vantor` on the command line, each with days of its own.
// Both end with the same history, and the app password is in none of the browser's data files,
// its save file or its console.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { ROOT, NATIVE, DIST, freshDir, run, launchArgs, PHONE, AppPage, storedFiles } =
  require('./support');

const SCRIPT = path.join(ROOT, 'tests', 'sync', 'webdav-server.sh');
const USER = 'anna';
const PASSWORD = 'web-pass-Zr81';

// A save file as the app writes it, `days` as [date, push-ups].
function saveWith(days) {
  const total = days.reduce((sum, [, n]) => sum + n, 0);
  return `[save1]\nFirsttime=0\nProgress=211\nTotal=${total}\nDay=${days.length}\n[Date]\n` +
    days.map(([d], i) => `${i}="${d}"\n`).join('') + '[Dailytotal]\n' +
    days.map(([, n], i) => `${i}=${n}\n`).join('');
}

// The history a save file holds: its days in order, Day and Total.
function historyOf(text) {
  const sections = {};
  let section = '';
  for (const line of text.split(/\r?\n/)) {
    const header = /^\[(.*)\]$/.exec(line);
    if (header) section = header[1];
    else if (line.includes('=')) {
      const at = line.indexOf('=');
      (sections[section] = sections[section] || {})[line.slice(0, at)] = line.slice(at + 1);
    }
  }
  const day = Number(sections.save1.Day);
  const log = [];
  for (let i = 0; i < day; i++) {
    log.push([String(sections.Date[i]).replace(/"/g, ''), Number(sections.Dailytotal[i])]);
  }
  return { day, total: Number(sections.save1.Total), log };
}

describe('the browser and the desktop syncing through one WebDAV folder', () => {
  let site;
  let origin;
  let browser;
  let page;
  let app;
  let davDir;
  let folderUrl;
  const consoleLines = [];
  const desk = freshDir('desk');

  before(async () => {
    site = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + site.address().port;
    davDir = freshDir('dav');
    const started = run('bash', [SCRIPT, 'start', davDir, USER, origin], PASSWORD + '\n');
    assert.strictEqual(started.status, 0, started.stderr);
    folderUrl = `http://127.0.0.1:${Number(started.stdout.toString())}/dav/`;
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    page = await browser.newPage();
    page.on('console', (m) => consoleLines.push(m.text()));
    await page.setViewport(PHONE);
    app = new AppPage(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (site) {
      site.closeAllConnections();
      site.close();
    }
    if (davDir) run('bash', [SCRIPT, 'stop', davDir]);
    for (const dir of [davDir, desk]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('ends with one history on both, and keeps the password to itself', async () => {
    // The desktop, with two days of its own, sets syncing up first: the folder gets its file.
    fs.writeFileSync(path.join(desk, 'savedata.ini'), saveWith([['1/3/2026', 20], ['3/3/2026', 24]]));
    const vantor = path.join(NATIVE, 'vantor');
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: '', XDG_RUNTIME_DIR: '' };
    let r = run(vantor, ['--data-dir', desk, '--sync-to', folderUrl, '--sync-user', USER],
                PASSWORD + '\n', env);
    assert.strictEqual(r.status, 0, r.stderr);

    // The browser, with days of its own, syncs through the page.
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
    await page.evaluate((text) => {
      FS.writeFile('/data/savedata.ini', text);
      VantorPage.syncData();
    }, saveWith([['2/3/2026', 30], ['4/3/2026', 31]]));
    const outcome = await page.evaluate((url, user, password) =>
      VantorPage.setUpSync(url, user, password), folderUrl, USER, PASSWORD);
    assert.ok(outcome && outcome.ok, JSON.stringify(outcome));
    await app.synced();

    // The desktop syncs again: both hold all four days.
    r = run(vantor, ['--data-dir', desk, '--sync'], '', env);
    assert.strictEqual(r.status, 0, r.stderr);
    const expected = historyOf(saveWith([['1/3/2026', 20], ['2/3/2026', 30], ['3/3/2026', 24],
                                         ['4/3/2026', 31]]));
    assert.deepStrictEqual(historyOf(await app.saveFile()), expected);
    assert.deepStrictEqual(historyOf(fs.readFileSync(path.join(desk, 'savedata.ini'), 'utf8')),
                           expected);
    assert.deepStrictEqual(historyOf(fs.readFileSync(path.join(davDir, 'dav', 'savedata.ini'),
                                                     'utf8')), expected);

    // The status line says when and how, and never shows the password.
    const state = await page.evaluate(() => VantorPage.syncState());
    assert.match(state.line, /^Last sync \d{4}-\d\d-\d\d \d\d:\d\d: /);
    assert.ok(!JSON.stringify(state).includes(PASSWORD));

    // A wrong password is said, and changes nothing.
    const before = await app.saveFile();
    const wrong = await page.evaluate((url, user) => VantorPage.setUpSync(url, user, 'nope'),
                                      folderUrl, USER);
    assert.ok(!wrong.ok);
    assert.match(wrong.line, /refused the user name or app password/);
    assert.strictEqual(await app.saveFile(), before);
    await page.evaluate((url, user, password) => VantorPage.setUpSync(url, user, password),
                        folderUrl, USER, PASSWORD);

    // The password is in the origin's storage alone: not in the save file, the data folder in
    // IndexedDB, the console or the server's logs.
    assert.ok(!(await app.saveFile()).includes(PASSWORD));
    assert.ok(!consoleLines.join('\n').includes(PASSWORD));
    const logs = ['access.log', 'error.log']
      .map((name) => fs.readFileSync(path.join(davDir, 'logs', name), 'utf8')).join('');
    assert.ok(!logs.includes(PASSWORD));
    const stored = await storedFiles(page, origin);
    assert.ok(Object.keys(stored).length > 0);
    for (const [name, text] of Object.entries(stored)) {
      assert.ok(!text.includes(PASSWORD), name);
    }
  });

  it('is set up, synced and stopped from the Your data dialog by keyboard', async () => {
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
    // The house advert comes up as soon as its picture is in and holds the page until closed.
    await app.closeInterstitial();
    await page.evaluate(() => VantorPage.stopSync());
    // Stopped: the form keeps nothing of the settings it showed.
    assert.deepStrictEqual(await page.evaluate(() => ['sync-url', 'sync-user', 'sync-password']
      .map((id) => document.getElementById(id).value)), ['', '', '']);
    await page.waitForFunction(() => !document.getElementById('your-data').hidden);
    await page.focus('#your-data');
    await page.keyboard.press('Enter');
    await app.dialogOpen('data-dialog');
    // The part's fields are reached in order with Tab.
    await page.focus('#sync-url');
    await page.keyboard.type(folderUrl);
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'sync-user');
    await page.keyboard.type(USER);
    await page.keyboard.press('Tab');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'sync-now');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      () => /^Last sync /.test(document.getElementById('sync-status').textContent),
      { timeout: 20000 });
    const shown = await page.evaluate(() => ({
      status: document.getElementById('sync-status').textContent,
      live: document.getElementById('sync-status').getAttribute('aria-live'),
      password: document.getElementById('sync-password').value,
      section: document.getElementById('sync-section').textContent,
    }));
    assert.match(shown.status, /In step|Synced/);
    assert.strictEqual(shown.live, 'polite');
    assert.strictEqual(shown.password, '', 'the field is emptied once the password is kept');
    assert.ok(!shown.section.includes(PASSWORD));
    assert.deepStrictEqual(historyOf(await app.saveFile()).day, 4);

    // Stop syncing forgets everything kept for it.
    await page.focus('#sync-stop');
    await page.keyboard.press('Enter');
    assert.strictEqual(await page.evaluate(() =>
      document.getElementById('sync-status').textContent), 'Not syncing.');
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('vantor-sync')), null);
  });

  it('says who can read the password where the browser keeps none, and keeps it out of the ' +
     'page where the browser does', async () => {
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
    // Debian's Chromium here takes a PasswordCredential and never gives it back.
    let outcome = await page.evaluate((url, user, password) =>
      VantorPage.setUpSync(url, user, password), folderUrl, USER, PASSWORD);
    assert.ok(outcome.ok, JSON.stringify(outcome));
    assert.strictEqual((await page.evaluate(() => VantorPage.syncState())).passwordPlace, 'page');
    await page.evaluate(() => VantorPage.stopSync());
    // A browser whose password manager takes it (a stand-in for the one a person accepts).
    const context = await browser.createBrowserContext();
    const other = await context.newPage();
    await other.setViewport(PHONE);
    await other.evaluateOnNewDocument(() => {
      const kept = new Map();
      window.PasswordCredential = class {
        constructor({ id, password, name }) { Object.assign(this, { id, password, name }); }
      };
      Object.defineProperty(navigator, 'credentials', { value: {
        store: async (c) => { kept.set('c', c); },
        get: async () => kept.get('c') || null,
        preventSilentAccess: async () => {},
      } });
    });
    await other.goto(origin + '/', { waitUntil: 'load' });
    await new AppPage(other).ready();
    outcome = await other.evaluate((url, user, password) =>
      VantorPage.setUpSync(url, user, password), folderUrl, USER, PASSWORD);
    assert.ok(outcome.ok, JSON.stringify(outcome));
    const stored = await other.evaluate(() => localStorage.getItem('vantor-sync'));
    assert.ok(!stored.includes(PASSWORD), stored);
    assert.strictEqual((await other.evaluate(() => VantorPage.syncState())).passwordPlace,
                       'browser');
    outcome = await other.evaluate(() => VantorPage.syncNow());
    assert.ok(outcome.ok, JSON.stringify(outcome));
    await other.evaluate(() => VantorPage.stopSync());
    await context.close();
    // The dialog says where it is and who can read it.
    await page.evaluate((url, user, password) => VantorPage.setUpSync(url, user, password),
                        folderUrl, USER, PASSWORD);
    await app.closeInterstitial();
    await page.waitForFunction(() => !document.getElementById('your-data').hidden);
    await page.focus('#your-data');
    await page.keyboard.press('Enter');
    await app.dialogOpen('data-dialog');
    const said = await page.evaluate(() =>
      document.getElementById('sync-password-place').textContent);
    assert.match(said, /anyone who can use this browser profile/);
    await page.evaluate(() => VantorPage.stopSync());
  });

  it('syncs a save file holding a byte that is not UTF-8, byte for byte', async () => {
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
    const text = Buffer.concat([Buffer.from(saveWith([['1/3/2026', 20]])),
                                Buffer.from('[extra]\nNote="caf'), Buffer.from([0xe9]),
                                Buffer.from('"\n')]);
    await page.evaluate((bytes) => {
      FS.writeFile('/data/savedata.ini', new Uint8Array(bytes));
      VantorPage.syncData();
    }, [...text]);
    fs.rmSync(path.join(davDir, 'dav', 'savedata.ini'), { force: true });
    const outcome = await page.evaluate((url, user, password) =>
      VantorPage.setUpSync(url, user, password), folderUrl, USER, PASSWORD);
    assert.ok(outcome.ok, JSON.stringify(outcome));
    const onServer = fs.readFileSync(path.join(davDir, 'dav', 'savedata.ini'));
    assert.ok(onServer.includes(Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x22])), 'the byte as it was');
    await page.evaluate(() => VantorPage.stopSync());
  });

  // Servers of the check's own on loopback: one that answers with no CORS headers, one that
  // redirects, one whose answer never ends (chunked, no Content-Length).
  it('names the cause: no CORS, a redirect, and an answer past the size limit', async () => {
    let sent = 0;
    let closed = null;
    const odd = require('http').createServer((req, res) => {
      const cors = { 'Access-Control-Allow-Origin': origin,
        'Access-Control-Allow-Headers': 'Authorization, Cache-Control, If-Match, If-None-Match',
        'Access-Control-Allow-Methods': 'GET, PUT' };
      if (req.url.startsWith('/nocors/')) { res.end('[save1]\nProgress=111\n'); return; }
      if (req.method === 'OPTIONS') { res.writeHead(204, cors); res.end(); return; }
      if (req.url.startsWith('/moved/')) {
        res.writeHead(302, { ...cors, Location: 'http://127.0.0.1:1/elsewhere/savedata.ini' });
        res.end();
        return;
      }
      // Endless: a megabyte at a time, as long as the reader takes it.
      res.writeHead(200, { ...cors, 'Content-Type': 'text/plain' });
      const chunk = Buffer.alloc(1 << 20, 0x61);
      closed = new Promise((resolve) => res.on('close', resolve));
      const more = () => {
        while (sent < (512 << 20)) {
          sent += chunk.length;
          if (!res.write(chunk)) { res.once('drain', more); return; }
        }
        res.end();
      };
      more();
    });
    await new Promise((resolve) => odd.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${odd.address().port}`;
    try {
      await page.goto(origin + '/', { waitUntil: 'load' });
      await app.ready();
      const sync = (url) => page.evaluate((u, user, password) =>
        VantorPage.setUpSync(u, user, password), url, USER, PASSWORD);
      let outcome = await sync(base + '/nocors/');
      assert.match(outcome.line, /CORS/);
      outcome = await sync(base + '/moved/');
      assert.match(outcome.line, /redirect/);
      outcome = await sync(base + '/endless/');
      assert.match(outcome.line, /larger than any save file/);
      await closed;
      assert.ok(sent < (256 << 20), `read on past the limit: ${sent >> 20} MB sent`);
    } finally {
      await page.evaluate(() => VantorPage.stopSync());
      odd.closeAllConnections();
      odd.close();
    }
  });
});
