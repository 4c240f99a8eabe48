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
});
