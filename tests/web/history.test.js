// The history kept safe in a real browser: write-backs refused for want of room, a database
// dropped under the running app, odd stored records, a clock past 2038, persistent storage, one
// running copy on an insecure origin and a waiting tab taking over, and the "Your data" dialog
// by keyboard (a backup, the site's data cleared, the backup restored; two profiles merged).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

// A save file as the app writes it: `days` is [[date text, push-ups], ...].
function saveText(progress, days, extra = 0) {
  const total = days.reduce((s, d) => s + d[1], 0) + extra;
  let text = `[save1]\nFirsttime=0\nProgress=${progress}\nTotal=${total}\nDay=${days.length}\n` +
    'Nextworkout=46100.5\n[Date]\n';
  days.forEach((d, i) => { text += `${i}="${d[0]}"\n`; });
  text += '[Dailytotal]\n';
  days.forEach((d, i) => { text += `${i}=${d[1]}\n`; });
  return text;
}

// Every record of the data folder's database, read by a page of the origin that does not start
// the app: key -> { mode, text } (text null for a record without contents).
async function storedRecords(page, origin) {
  await page.goto(origin + '/manifest.webmanifest');
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve({});
        return;
      }
      const out = {};
      const tx = db.transaction('FILE_DATA', 'readonly');
      const cursor = tx.objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        const v = c.value || {};
        out[c.key] = { mode: v.mode, text: v.contents ? new TextDecoder().decode(v.contents) : null,
                       year: v.timestamp instanceof Date ? v.timestamp.getUTCFullYear() : null };
        c.continue();
      };
      tx.oncomplete = () => {
        db.close();
        resolve(out);
      };
      tx.onerror = () => reject(tx.error);
    };
  }));
}

// Puts records straight into the database, as an earlier version or another program left them.
async function storeRecords(page, origin, records) {
  await page.goto(origin + '/manifest.webmanifest');
  await page.evaluate((list) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data', 21);
    open.onupgradeneeded = () => {
      open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('FILE_DATA', 'readwrite');
      for (const [key, value] of list) {
        const v = { timestamp: new Date(), mode: value.mode };
        if (value.text !== undefined) v.contents = new TextEncoder().encode(value.text);
        tx.objectStore('FILE_DATA').put(v, key);
      }
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  }), records);
}

// A browser on a fresh profile, pages on a phone, every page error and CSP violation kept.
async function freshBrowser(extraArgs = []) {
  const options = launchArgs(freshDir('profile'));
  options.args.push(...extraArgs);
  const browser = await puppeteer.launch(options);
  const problems = [];
  const logged = [];
  const open = async (url, setUp) => {
    const page = await browser.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => {
      if (/Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
      if (m.text().startsWith('vantor: ')) logged.push(m.text());
    });
    await page.setViewport(PHONE);
    if (setUp) await setUp(page);
    if (url) await page.goto(url, { waitUntil: 'load' });
    return page;
  };
  return { browser, problems, logged, open };
}

// Closes the house interstitial, which comes a few seconds after every start and takes presses.
async function closeAdvert(page) {
  await page.waitForFunction(() => document.getElementById('interstitial').open, { timeout: 20000 });
  await page.$eval('#interstitial-close', (b) => b.click());
  await new AppPage(page).waitFrames(3);
}

async function started(page) {
  const app = new AppPage(page);
  await app.ready();
  await closeAdvert(page);
  return app;
}

// A start within a visit that launched already: the advert's picture is in, frames have run
// past the one that would show it at a launch, and it has not come.
async function startedWithoutAdvert(page) {
  const app = new AppPage(page);
  await app.ready();
  await page.waitForFunction(() => VantorPage.interstitialPicture() === 1, { timeout: 20000 });
  await app.waitFrames(30);
  assert.strictEqual(await page.$eval('#interstitial', (d) => d.open), false, 'the advert came');
  return app;
}

// Puts `text` in the data folder of the running app and writes it back.
async function putSave(page, text) {
  await page.evaluate((t) => {
    FS.writeFile('/data/savedata.ini', t);
    VantorPage.syncData();
  }, text);
}

const noticeSays = (page, re) => page.waitForFunction(
  (source) => !document.getElementById('notice').hidden &&
    new RegExp(source).test(document.getElementById('notice').textContent),
  { timeout: 20000 }, re.source);

describe('write-backs in a browser', () => {
  let server;
  let origin;

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
  });
  after(() => {
    server.closeAllConnections();
    server.close();
  });

  it('says once that a refused write-back fails, keeps the folder and saves it when room is back',
     async () => {
       const { browser, open, problems, logged } = await freshBrowser();
       try {
         // The origin's quota, set before the page opens, leaves no room for anything.
         const page = await open(null);
         const cdp = await page.createCDPSession();
         await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
         await page.goto(origin + '/', { waitUntil: 'load' });
         const app = await started(page);
         const text = saveText(121, [['5/3/2026', 23], ['7/3/2026', 25]]);
         await putSave(page, text);
         await noticeSays(page, /could not be saved/);
         // Every later save tries again and keeps failing quietly: one notice, one log line.
         await putSave(page, text.replace('Progress=121', 'Progress=122'));
         await page.waitForFunction(() => VantorPage.syncFailures >= 2, { timeout: 20000 });
         assert.strictEqual(logged.filter((l) => /could not save/.test(l)).length, 1, logged.join('\n'));
         assert.match(await app.saveFile(), /^Progress=122$/m);  // the folder as the app has it
         // Room given back: the next try stores everything, and says so.
         await cdp.send('Storage.overrideQuotaForOrigin', { origin });
         await noticeSays(page, /saved again/);
         await app.synced();
         await page.reload({ waitUntil: 'load' });
         await app.ready();
         assert.match(await app.saveFile(), /^Progress=122$/m);
         assert.match(await app.saveFile(), /^1="7\/3\/2026"$/m);
         assert.deepStrictEqual(problems, []);
       } finally {
         await browser.close();
       }
     });

  // A training day under a store that refuses everything ends with a banner that stays: since
  // when the progress is kept only in this page, below the screen's buttons, with a backup of
  // the day in it; it goes once saving works again.
  it('keeps a banner with its backup while saving fails, below the screen\'s buttons', async () => {
    const { browser, open, problems } = await freshBrowser();
    const downloads = freshDir('downloads');
    try {
      const page = await open(null);
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await page.goto(origin + '/', { waitUntil: 'load' });
      const app = await started(page);
      await putSave(page, '[save1]\nFirsttime=0\nProgress=111\n');
      await app.waitFrames(5);
      await app.press(320, 640);  // Training
      await app.press(320, 750);  // Start Today
      for (let i = 0; i < 5; i++) await app.press(320, 850);  // Done, Continue, Done, Continue, Done
      await app.press(320, 750);  // Just Right: done for today
      await noticeSays(page, /could not be saved/);
      await new Promise((resolve) => setTimeout(resolve, 9000));  // the notice has gone by now
      const seen = await page.evaluate(() => {
        const box = (el) => el.getBoundingClientRect();
        const banner = document.getElementById('saving-banner');
        const b = box(banner);
        const place = VantorPage.place;
        return {
          shown: !banner.hidden && b.height > 0,
          says: document.getElementById('saving-since').textContent,
          belowButtons: b.top >= place.top + 900 * place.scale - 1,
          overButtons: [...document.querySelectorAll('#access-buttons > *')].filter((el) => {
            const r = box(el);
            return r.width > 0 && r.left < b.right && b.left < r.right && r.top < b.bottom &&
              b.top < r.bottom;
          }).map((el) => el.textContent),
        };
      });
      assert.deepStrictEqual({ ...seen, says: undefined },
                             { shown: true, says: undefined, belowButtons: true, overButtons: [] });
      assert.match(seen.says, /^Since \d\d:\d\d, your progress is kept only in this page/);
      assert.match(await page.title(), /^Done for Today/);
      // Its backup is the day as the page has it.
      await page.click('#saving-backup');
      await page.waitForFunction(() => /downloads/.test(document.getElementById('saving-said').textContent));
      let names = [];
      for (let i = 0; i < 100 && names.length === 0; i++) {
        names = fs.readdirSync(downloads).filter((n) => /\.ini$/.test(n));
        if (names.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.strictEqual(fs.readFileSync(path.join(downloads, names[0]), 'utf8'), await app.saveFile());
      assert.match(await app.saveFile(), /^Day=1$/m);
      // Room given back: saved, and the banner goes.
      await cdp.send('Storage.overrideQuotaForOrigin', { origin });
      await page.waitForFunction(() => document.getElementById('saving-banner').hidden,
                                 { timeout: 20000 });
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  });

  // The same training day, with the origin's database dropped under it after its first set: by
  // another tab deleting it (whose delete must not stay blocked), or by the browser clearing the
  // site's storage. Every set of the day lands.
  for (const [how, drop] of [
    ['deleted by another tab', async (browser, other) => {
      await other.goto(origin + '/manifest.webmanifest');
      await other.evaluate(() => new Promise((resolve, reject) => {
        const req = indexedDB.deleteDatabase('/data');
        req.onsuccess = () => resolve();
        req.onerror = () => reject(req.error);
        setTimeout(() => reject(new Error('the delete stayed blocked')), 10000);
      }));
    }],
    ['cleared by the browser', async (browser, other) => {
      const cdp = await other.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
    }],
  ]) {
    it(`lands a training day whose database was ${how} in the middle of it`, async () => {
      const { browser, open, problems } = await freshBrowser();
      try {
        const page = await open(origin + '/');
        let app = await started(page);
        await putSave(page, '[save1]\nFirsttime=0\nProgress=111\n');
        await app.synced();
        await page.reload({ waitUntil: 'load' });
        app = await started(page);
        // A file the rest of the day leaves alone: it must be in the new database all the same.
        await page.evaluate(() => FS.writeFile('/data/preferences.json', '{"restCues":false}\n'));
        await app.press(320, 640);  // Training
        await app.press(320, 750);  // Start Today
        await app.press(320, 850);  // Done: the first set goes to the total
        await app.synced();
        const other = await browser.newPage();
        await drop(browser, other);
        await page.bringToFront();
        for (let i = 0; i < 4; i++) await app.press(320, 850);  // Continue, Done, Continue, Done
        assert.ok((await app.images()).includes('just_right'));
        await app.press(320, 750);  // Just Right
        await app.synced();
        const stored = await storedRecords(other, origin);
        const save = (stored['/data/savedata.ini'] || {}).text || '';
        assert.match(save, /^Day=1$/m, JSON.stringify(stored));
        assert.match(save, /\[Dailytotal\]\n0=\d+/);
        // Every file of the folder is stored as the app has it, not only those the day changed.
        const folder = await page.evaluate(() => {
          const out = {};
          const walk = (dir) => {
            for (const name of FS.readdir(dir)) {
              if (name === '.' || name === '..') continue;
              const p = dir + '/' + name;
              if (FS.isDir(FS.stat(p).mode)) walk(p);
              else out[p] = FS.readFile(p, { encoding: 'utf8' });
            }
          };
          walk('/data');
          return out;
        });
        const storedFiles = Object.fromEntries(Object.entries(stored)
          .filter(([, v]) => v.text !== null).map(([k, v]) => [k, v.text]));
        assert.deepStrictEqual(storedFiles, folder);
        assert.ok('/data/preferences.json' in folder && '/data/reminders.jsonl' in folder,
                  Object.keys(folder).join(' '));
        assert.deepStrictEqual(problems, []);
      } finally {
        await browser.close();
      }
    });
  }

  it('sets odd records aside, never deletes them, and names them right past 2038', async () => {
    // The page's clock in March 2040: JavaScript's and, through it, the wasm's.
    const clock2040 = (page) => page.evaluateOnNewDocument(() => {
      const RealDate = Date;
      const shift = RealDate.UTC(2040, 2, 14, 9, 30) - RealDate.now();
      class Shifted extends RealDate {
        constructor(...args) {
          if (args.length === 0) super(RealDate.now() + shift);
          else super(...args);
        }
        static now() {
          return RealDate.now() + shift;
        }
      }
      window.Date = Shifted;
    });
    const { browser, open, logged } = await freshBrowser();
    try {
      const other = await open(null);
      await storeRecords(other, origin, [
        ['/data', { mode: 0o40700 }],
        ['/data/savedata.ini', { mode: 0o40700 }],  // a folder where the save file goes
        ['/data/outbox.jsonl', { mode: 0o120777, text: 'elsewhere' }],  // a link
        ['/data/reminders.jsonl', { mode: 0o10600 }],  // a FIFO
        ['/data/notes.txt', { mode: 0o100600 }],  // a file without contents
        ['/data/preferences.json', { mode: 0o100600, text: '{}' }],
        ['/data/preferences.json/old', { mode: 0o100600, text: 'below a file' }],
      ]);
      const page = await open(origin + '/', clock2040);
      const app = await started(page);
      await putSave(page, saveText(111, [['14/3/2040', 20]]));
      await app.synced();
      await page.evaluate(() => VantorPage.syncData());  // and once more: nothing set aside goes
      await app.synced();
      const stored = await storedRecords(other, origin);
      const keys = Object.keys(stored);
      const asideOf = (name) => keys.filter((k) => k.startsWith('/data/' + name + '.unreadable-'));
      for (const [name, mode] of [['outbox.jsonl', 0o120777], ['reminders.jsonl', 0o10600],
                                  ['notes.txt', 0o100600]]) {
        const aside = asideOf(name);
        assert.strictEqual(aside.length, 1, name + ': ' + keys.join(' '));
        assert.match(aside[0], /\.unreadable-20400314T\d{6}$/);
        assert.strictEqual(stored[aside[0]].mode, mode);
        assert.ok(!(('/data/' + name) in stored), keys.join(' '));
        assert.strictEqual(logged.filter((l) => l.includes(aside[0]) &&
                                             l.includes('/data/' + name + ' ')).length, 1,
                           logged.join('\n'));
      }
      assert.strictEqual(stored[asideOf('outbox.jsonl')[0]].text, 'elsewhere');
      // The folder in the save file's place, set aside by the app itself in wasm.
      const folder = asideOf('savedata.ini');
      assert.strictEqual(folder.length, 1, keys.join(' '));
      assert.match(folder[0], /\.unreadable-20400314T\d{6}$/);
      assert.match(stored['/data/savedata.ini'].text, /^0="14\/3\/2040"$/m);
      assert.strictEqual(stored['/data/savedata.ini'].year, 2040);  // the file's stamp
      // A record below a file is set aside once: the next start leaves its new name alone.
      const below = keys.filter((k) => k.startsWith('/data/preferences.json/'));
      assert.deepStrictEqual(below.map((k) => k.replace(/\d{8}T\d{6}/, 'STAMP')),
                             ['/data/preferences.json/old.unreadable-STAMP']);
      await page.reload({ waitUntil: 'load' });
      await started(page);
      await page.evaluate(() => VantorPage.syncData());
      await new AppPage(page).synced();
      const again = Object.keys(await storedRecords(other, origin))
        .filter((k) => k.startsWith('/data/preferences.json/'));
      assert.deepStrictEqual(again, below);
      assert.strictEqual(stored[below[0]].text, 'below a file');
    } finally {
      await browser.close();
    }
  });
});

describe('kept storage and one running copy', () => {
  let server;
  let port;

  before(async () => {
    server = await serve(DIST, 0);
    port = server.address().port;
  });
  after(() => {
    server.closeAllConnections();
    server.close();
  });

  it('asks to keep the storage at the first training day saved and at install', async () => {
    const { browser, open } = await freshBrowser();
    try {
      const page = await open('http://127.0.0.1:' + port + '/', (p) => p.evaluateOnNewDocument(() => {
        window.persistAsked = 0;
        window.granted = false;
        navigator.storage.persist = () => {
          window.persistAsked++;
          return Promise.resolve(window.granted);
        };
        navigator.storage.persisted = () => Promise.resolve(window.granted);
      }));
      const app = await started(page);
      // The days as the app reads them: none in the save section (a "Day" elsewhere is not its
      // count), then one written with blanks around "=".
      await putSave(page, '[save1]\nFirsttime=0\nProgress=111\nTotal=9\n[Notes]\nDay=4\n');
      await app.synced();
      assert.strictEqual(await page.evaluate(() => window.persistAsked), 0, 'asked with no day');
      await putSave(page, saveText(112, [['5/3/2026', 23]]).replace('Day=1', 'Day = 1'));
      await app.synced();
      await page.waitForFunction(() => window.persistAsked === 1);
      await putSave(page, saveText(112, [['5/3/2026', 23], ['7/3/2026', 23]]));
      await app.synced();
      // Not granted: the dialog says that the history may go, and offers the backup.
      await page.click('#your-data');
      await page.waitForFunction(() => /may delete your history/.test(
        document.getElementById('data-storage').textContent));
      assert.match(await page.$eval('#data-storage', (p) => p.textContent), /Save a backup/);
      await page.keyboard.press('Escape');
      assert.strictEqual(await page.evaluate(() => window.persistAsked), 1, 'asked once a start');
      // A new start with days saved asks at once; installing the app asks again.
      await page.reload({ waitUntil: 'load' });
      await started(page);
      await page.waitForFunction(() => window.persistAsked === 1);
      await page.evaluate(() => {
        window.granted = true;
        window.dispatchEvent(new Event('appinstalled'));
      });
      await page.waitForFunction(() => window.persistAsked === 2);
      await page.click('#your-data');
      await page.waitForFunction(() => /lasting storage/.test(
        document.getElementById('data-storage').textContent));
    } finally {
      await browser.close();
    }
  });

  // On a secure origin (Web Locks) and on a plain-HTTP LAN name (no Web Locks: the heartbeat).
  for (const [kind, host] of [['with Web Locks', '127.0.0.1'], ['without Web Locks', 'vantor.test']]) {
    it(`runs one copy ${kind}, and a waiting tab takes over when it closes`, async () => {
      const { browser, open, problems } = await freshBrowser(
        ['--host-resolver-rules=MAP vantor.test 127.0.0.1']);
      try {
        const origin = 'http://' + host + ':' + port;
        const first = await open(origin + '/');
        assert.strictEqual(await first.evaluate(() => Boolean(navigator.locks)),
                           host === '127.0.0.1');
        const one = await started(first);
        await putSave(first, saveText(121, [['5/3/2026', 23]]));
        await one.synced();
        const second = await open(origin + '/');
        await second.waitForFunction(() => VantorPage.openElsewhere === true, { timeout: 20000 });
        await new Promise((resolve) => setTimeout(resolve, 3000));  // it stays waiting
        assert.deepStrictEqual(await second.evaluate(() => ({
          waiting: VantorPage.openElsewhere, started: Boolean(VantorPage.started),
          painted: VantorPage.paintCount || 0 })), { waiting: true, started: false, painted: 0 });
        // The running one trains on and closes: the waiting one takes over without a reload and
        // reads what the first one saved last.
        await putSave(first, saveText(122, [['5/3/2026', 23], ['7/3/2026', 25]]));
        await one.synced();
        await first.close();
        await second.waitForFunction(() => VantorPage.openElsewhere === false &&
          VantorPage.started && VantorPage.paintCount > 0, { timeout: 15000 });
        assert.ok(await second.$eval('#elsewhere', (p) => p.hidden));
        await startedWithoutAdvert(second);  // the visit's launch showed it in the first tab
        assert.match(await new AppPage(second).saveFile(), /^1="7\/3\/2026"$/m);
        assert.deepStrictEqual(problems, []);
      } finally {
        await browser.close();
      }
    });
  }
});

// Only the copy that holds the data folder's database writes to it. A tab the browser freezes
// mid-day on a plain-HTTP LAN name (the heartbeat's guard), taken over by a second tab that
// trains on, writes nothing when it thaws, though a write-back of its own is queued then: it
// stops, and the second goes on. And a page whose database another copy has claimed stops at
// its next write-back, having written nothing.
describe('the database written by the copy that holds it', () => {
  let server;
  let port;

  before(async () => {
    server = await serve(DIST, 0);
    port = server.address().port;
  });
  after(() => {
    server.closeAllConnections();
    server.close();
  });

  const dayTwo = saveText(112, [['5/3/2026', 30], ['7/3/2026', 34]]);  // Day 2, Total 64
  const dayThree = saveText(113, [['5/3/2026', 30], ['7/3/2026', 34], ['9/3/2026', 14]]);  // 78
  const storedSave = async (page, origin) =>
    ((await storedRecords(page, origin))['/data/savedata.ini'] || {}).text;

  it('a frozen tab taken over writes nothing when it thaws, and the other goes on', async () => {
    const { browser, open, problems } = await freshBrowser(
      ['--host-resolver-rules=MAP vantor.test 127.0.0.1']);
    try {
      const origin = 'http://vantor.test:' + port;
      const first = await open(origin + '/');
      const one = await started(first);
      await putSave(first, dayTwo);
      await one.synced();
      // Its own write-back, queued before it freezes: it comes as the tab thaws.
      await first.evaluate((t) => setTimeout(() => {
        FS.writeFile('/data/savedata.ini', t);
        VantorPage.syncData();
      }, 1000), dayTwo.replace('Progress=112', 'Progress=121'));
      // A tab in the background, frozen as a phone's browser freezes it.
      const second = await open(null);
      await second.bringToFront();
      await first.waitForFunction(() => document.visibilityState === 'hidden');
      await one.synced();
      const frozen = await first.createCDPSession();
      await frozen.send('Page.setWebLifecycleState', { state: 'frozen' });
      await second.goto(origin + '/', { waitUntil: 'load' });
      const two = new AppPage(second);
      await two.ready();  // taken over once the frozen tab's heartbeat went stale
      assert.match(await two.saveFile(), /^Day=2$/m);
      await putSave(second, dayThree);
      await two.synced();
      await frozen.send('Page.setWebLifecycleState', { state: 'active' });
      await first.waitForFunction(() => !document.getElementById('elsewhere').hidden,
                                  { timeout: 10000 });
      await new Promise((resolve) => setTimeout(resolve, 2000));  // whatever it had queued
      // The second runs on: its next save lands too.
      assert.ok(await second.$eval('#elsewhere', (p) => p.hidden));
      const later = dayThree.replace('Progress=113', 'Progress=121');
      await putSave(second, later);
      await two.synced();
      assert.strictEqual(await storedSave(await browser.newPage(), origin), later);
      assert.ok(await second.$eval('#elsewhere', (p) => p.hidden));
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
    }
  });

  it('a page whose database another copy claimed writes nothing and stops', async () => {
    const { browser, open, logged } = await freshBrowser();
    try {
      const origin = 'http://127.0.0.1:' + port;
      const page = await open(origin + '/');
      const app = await started(page);
      await putSave(page, dayTwo);
      await app.synced();
      // Another copy's claim, as a tab that took over writes it.
      const other = await browser.newPage();
      await other.goto(origin + '/manifest.webmanifest');
      await other.evaluate(() => new Promise((resolve, reject) => {
        const req = indexedDB.open('/data');
        req.onsuccess = () => {
          const tx = req.result.transaction('FILE_DATA', 'readwrite');
          tx.objectStore('FILE_DATA').put({ id: 'another-copy', writes: 99 }, 'vantor-holder');
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
      }));
      await putSave(page, dayThree);
      await page.waitForFunction(() => !document.getElementById('elsewhere').hidden,
                                 { timeout: 10000 });
      assert.strictEqual(await storedSave(other, origin), dayTwo);
      assert.strictEqual(await page.evaluate(() => VantorPage.syncFailures), 0);
      assert.ok(logged.some((l) => /another copy of the app took over/.test(l)), logged.join('\n'));
    } finally {
      await browser.close();
    }
  });
});

describe('the data dialog by keyboard', () => {
  let server;
  let origin;
  const downloads = freshDir('downloads');

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
  });
  after(() => {
    server.closeAllConnections();
    server.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  });

  // Tabs to an element of the page by id, as a keyboard user does; fails if it cannot be reached.
  async function tabTo(page, id, back = false) {
    for (let i = 0; i < 20; i++) {
      if (await page.evaluate((d) => document.activeElement && document.activeElement.id === d, id)) {
        return;
      }
      if (back) {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      } else {
        await page.keyboard.press('Tab');
      }
    }
    assert.fail('cannot tab to ' + id);
  }

  async function openDialog(page) {
    await tabTo(page, 'your-data');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('data-dialog').open);
    // Named for a screen reader, the focus inside it.
    assert.deepStrictEqual(await page.evaluate(() => {
      const d = document.getElementById('data-dialog');
      return { name: document.getElementById(d.getAttribute('aria-labelledby')).textContent,
               focused: d.contains(document.activeElement) };
    }), { name: 'Your data', focused: true });
  }

  // Saves a backup by keyboard into `dir`; the file's name and text.
  async function backUp(page, dir) {
    // Asked through the page's session: through the browser's, it stops file choosers coming.
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    await openDialog(page);
    await tabTo(page, 'data-backup');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /downloads/.test(document.getElementById('data-said').textContent));
    let names = [];
    for (let i = 0; i < 100 && names.length === 0; i++) {
      names = fs.readdirSync(dir).filter((n) => /\.ini$/.test(n));
      if (names.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.strictEqual(names.length, 1, fs.readdirSync(dir).join(' '));
    assert.match(await page.$eval('#data-last-backup', (p) => p.textContent), /^Last backup: \d+ \w+ \d{4}\.$/);
    await page.keyboard.press('Escape');
    return { name: names[0], text: fs.readFileSync(path.join(dir, names[0]), 'utf8') };
  }

  // Offers `file` through the dialog's picker; the choice's two sentences, or the refusal.
  async function offer(page, file) {
    await openDialog(page);
    await tabTo(page, 'data-restore');
    // A loaded machine may miss the first press's chooser: the button is pressed again then.
    let chooser = null;
    for (let attempt = 1; !chooser; attempt++) {
      try {
        [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }),
                                       page.keyboard.press('Enter')]);
      } catch (e) {
        if (attempt === 3) throw e;
      }
    }
    await chooser.accept([file]);
    await page.waitForFunction(() => !document.getElementById('data-choice').hidden ||
      /Nothing was changed/.test(document.getElementById('data-said').textContent));
    return page.evaluate(() => ({
      replace: document.getElementById('data-replace-says').textContent,
      merge: document.getElementById('data-merge-says').textContent,
      said: document.getElementById('data-said').textContent,
      choosing: !document.getElementById('data-choice').hidden,
    }));
  }

  // Chooses Replace or Merge by keyboard; the app starts again on the result, which the browser
  // had stored before the page went (the save file of the last write-back that completed by
  // then, kept across the load, is the one the new start reads; each write-back of the save
  // file is made to take half a second, so that a load that does not wait for it is seen), and
  // shows no advert: the start is no launch.
  async function choose(page, id) {
    await page.evaluate(() => {
      let completed = '';
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        const request = put.call(this, value, key);
        if (key === '/data/savedata.ini' && value && value.contents) {
          const text = new TextDecoder().decode(value.contents);
          const store = this;
          const until = Date.now() + 500;
          const linger = () => {
            if (Date.now() < until) store.get('-').onsuccess = linger;
          };
          linger();
          this.transaction.addEventListener('complete', () => { completed = text; });
        }
        return request;
      };
      window.addEventListener('pagehide', () => sessionStorage.setItem('stored-as-it-went', completed));
    });
    await tabTo(page, id, true);
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.keyboard.press('Enter')]);
    const app = await startedWithoutAdvert(page);
    assert.strictEqual(await page.evaluate(() => sessionStorage.getItem('stored-as-it-went')),
                       await app.saveFile(), 'reloaded before the result was stored');
    return app;
  }

  // On a phone the dialog is taller than the screen: its Close stays at the top however far it
  // is scrolled. The sync's fields left empty are named, not taken for a wrong address.
  it('keeps Close at the top on a phone, and names the sync fields left empty', async () => {
    const { browser, open, problems } = await freshBrowser();
    try {
      const page = await open(origin + '/');
      await started(page);
      await openDialog(page);
      const closeSeen = (at) => page.evaluate((where) => {
        const dialog = document.getElementById('data-dialog');
        dialog.scrollTop = where === 'end' ? dialog.scrollHeight : 0;
        const r = document.getElementById('data-close').getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return { taller: dialog.scrollHeight > dialog.clientHeight,
                 atTop: r.top >= 0 && r.bottom <= dialog.getBoundingClientRect().top + 90,
                 reachable: hit === document.getElementById('data-close') };
      }, at);
      for (const at of ['start', 'end']) {
        assert.deepStrictEqual(await closeSeen(at), { taller: true, atTop: true, reachable: true }, at);
      }
      const syncSays = async (address) => {
        await page.$eval('#sync-url', (el, v) => { el.value = v; }, address);
        await page.click('#sync-now');
        await page.waitForFunction(() => /^Give /.test(document.getElementById('sync-status').textContent));
        return page.$eval('#sync-status', (p) => p.textContent);
      };
      assert.strictEqual(await syncSays(''),
                         'Give the folder\'s address, the user name and the app password.');
      assert.strictEqual(await syncSays('https://cloud.example/dav/'),
                         'Give the user name and the app password.');
      await page.click('#data-close');
      await page.waitForFunction(() => !document.getElementById('data-dialog').open);
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
    }
  });

  // Reset Everything keeps the file it deletes aside; the dialog lists the copy with its kind,
  // time, days and size, restores it after saying what it gives, and deletes it for good only
  // when asked twice.
  it('lists the reset\'s copy, restores it and deletes it by keyboard', async () => {
    const { browser, open, problems } = await freshBrowser();
    try {
      const page = await open(origin + '/');
      let app = await started(page);
      const text = saveText(122, [['5/3/2026', 23], ['7/3/2026', 25], ['9/3/2026', 26]]);
      await putSave(page, text);
      await app.synced();
      await app.press(320, 850);  // Settings
      await app.press(320, 750);  // Reset Everything
      await app.press(320, 750);  // Reset Everything, confirmed
      await app.synced();
      assert.strictEqual(await app.saveFile(), null);
      const kept = () => page.evaluate(() => FS.readdir('/data')
        .filter((n) => /^savedata\.ini\.before-reset-\d{8}T\d{6}$/.test(n))
        .map((n) => FS.readFile('/data/' + n, { encoding: 'utf8' })));
      assert.deepStrictEqual(await kept(), [text]);

      await openDialog(page);
      await page.waitForSelector('#kept-line-0');
      assert.match(await page.$eval('#kept-line-0', (p) => p.textContent),
                   /^Kept before a reset on \d+\/\d+\/\d{4} at \d\d:\d\d: 3 training days, \d+ bytes\.$/);
      await tabTo(page, 'kept-restore-0');
      await page.keyboard.press('Enter');
      assert.strictEqual(await page.$eval('#kept-ask-text', (p) => p.textContent),
                         'Replace: your history becomes this copy\'s, 3 training days, 74 push-ups ' +
                         'in all. Your history now is kept aside first.');
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'kept-replace');
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.keyboard.press('Enter')]);
      app = await startedWithoutAdvert(page);  // a restore: no launch
      assert.strictEqual(await app.saveFile(), text);
      assert.deepStrictEqual(await kept(), [text], 'the copy restored stays');

      await openDialog(page);
      await page.waitForSelector('#kept-line-0');
      await tabTo(page, 'kept-delete-0');
      await page.keyboard.press('Enter');
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'kept-cancel',
                         'the safe answer first');
      await tabTo(page, 'kept-delete-confirm');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => /deleted/.test(document.getElementById('data-said').textContent));
      assert.strictEqual(await page.$('#kept-line-0'), null);
      await app.synced();
      assert.deepStrictEqual(await kept(), []);
      assert.strictEqual(await app.saveFile(), text);
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
    }
  });

  it('saves a backup, and restores it after the site\'s data was cleared', async () => {
    const { browser, open, problems } = await freshBrowser();
    try {
      const page = await open(origin + '/');
      let app = await started(page);
      const text = saveText(122, [['5/3/2026', 23], ['7/3/2026', 25], ['9/3/2026', 26]]);
      await putSave(page, text);
      await app.synced();
      const dir = freshDir('backup');
      const backup = await backUp(page, dir);
      const today = await page.evaluate(() => {
        const d = new Date();
        return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' +
          String(d.getDate()).padStart(2, '0');
      });
      assert.strictEqual(backup.name, `vantor-chest-workout-${today}.ini`);
      assert.strictEqual(backup.text, text);

      // The history as CSV, as the desktop's --export-csv writes it.
      await openDialog(page);
      await tabTo(page, 'data-csv');
      await page.keyboard.press('Enter');
      const csvName = `vantor-chest-workout-${today}.csv`;
      for (let i = 0; i < 100 && !fs.existsSync(path.join(dir, csvName)); i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.strictEqual(fs.readFileSync(path.join(dir, csvName), 'utf8'),
                         'day,date,push_ups\r\n1,2026-03-05,23\r\n2,2026-03-07,25\r\n3,2026-03-09,26\r\n');
      await page.keyboard.press('Escape');

      // A file that is no backup is refused in a plain sentence, and nothing changes.
      const junk = path.join(dir, 'notes.ini');
      fs.writeFileSync(junk, '[save1]\nProgress=111\nTotal=50\nDay=2\n[Date]\n0="1/3/2026"\n[Dailytotal]\n0=25\n');
      const refused = await offer(page, junk);
      assert.deepStrictEqual([refused.choosing, refused.said],
                             [false, 'This file is not a backup of Vantor Chest Workout: its ' +
                              'training-day log lacks day 2. Nothing was changed.']);
      assert.strictEqual(await app.saveFile(), text);
      await page.keyboard.press('Escape');

      // The site's data cleared: the app starts with nothing.
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
      await page.reload({ waitUntil: 'load' });
      app = await started(page);
      assert.strictEqual(await app.saveFile(), null);

      const choice = await offer(page, path.join(dir, backup.name));
      assert.deepStrictEqual(choice, {
        replace: 'Replace: your history becomes the backup\'s, 3 training days, 74 push-ups in all.',
        merge: 'Merge: your history and the backup\'s together, 3 training days, 74 push-ups in all.',
        said: '', choosing: true });
      app = await choose(page, 'data-replace');
      assert.strictEqual(await app.saveFile(), text);
      await app.press(320, 780);  // Record
      assert.ok((await app.texts()).some((t) => t.includes('9/3/2026')), (await app.texts()).join('|'));
      fs.rmSync(dir, { recursive: true, force: true });
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
    }
  });

  it('hands the backup to the share sheet where the browser shares files', async () => {
    const { browser, open, problems } = await freshBrowser();
    try {
      const page = await open(origin + '/', (p) => p.evaluateOnNewDocument(() => {
        window.shared = [];
        navigator.canShare = (data) => Boolean(data && data.files && data.files.length === 1);
        navigator.share = async (data) => {
          const file = data.files[0];
          window.shared.push({ name: file.name, type: file.type, text: await file.text() });
        };
      }));
      const app = await started(page);
      const text = saveText(211, [['5/3/2026', 23]]);
      await putSave(page, text);
      await app.synced();
      await openDialog(page);
      await tabTo(page, 'data-backup');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => /was shared/.test(document.getElementById('data-said').textContent));
      const shared = await page.evaluate(() => window.shared);
      assert.strictEqual(shared.length, 1);
      assert.match(shared[0].name, /^vantor-chest-workout-\d{4}-\d{2}-\d{2}\.ini$/);
      assert.deepStrictEqual([shared[0].type, shared[0].text], ['text/plain', text]);
      assert.match(await page.$eval('#data-last-backup', (p) => p.textContent), /^Last backup: /);
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
    }
  });

  it('merges two profiles\' histories, keeping the one it replaces aside as before-merge', async () => {
    const { browser, open, problems } = await freshBrowser();
    const phone = await freshBrowser();
    try {
      // The phone's history, backed up there.
      const phonePage = await phone.open(origin + '/');
      const phoneApp = await started(phonePage);
      await putSave(phonePage, saveText(131, [['5/3/2026', 23], ['8/3/2026', 25], ['12/3/2026', 30]]));
      await phoneApp.synced();
      const dir = freshDir('phone');
      const backup = await backUp(phonePage, dir);

      const desk = saveText(122, [['5/3/2026', 23], ['7/3/2026', 25]]);
      const page = await open(origin + '/');
      let app = await started(page);
      await putSave(page, desk);
      await app.synced();
      const choice = await offer(page, path.join(dir, backup.name));
      assert.strictEqual(choice.merge,
                         'Merge: your history and the backup\'s together, 4 training days, 103 push-ups in all.');
      assert.strictEqual(choice.replace,
                         'Replace: your history becomes the backup\'s, 3 training days, 78 push-ups in all.');
      app = await choose(page, 'data-merge');
      const merged = await app.saveFile();
      assert.match(merged, /^Day=4$/m);
      assert.match(merged, /^Progress=131$/m);
      assert.match(merged, /\[Date\]\n0="5\/3\/2026"\n1="7\/3\/2026"\n2="8\/3\/2026"\n3="12\/3\/2026"\n/);
      const kept = await page.evaluate(() => FS.readdir('/data')
        .filter((n) => /^savedata\.ini\.before-merge-\d{8}T\d{6}$/.test(n))
        .map((n) => FS.readFile('/data/' + n, { encoding: 'utf8' })));
      assert.deepStrictEqual(kept, [desk]);
      fs.rmSync(dir, { recursive: true, force: true });
      assert.deepStrictEqual([...problems, ...phone.problems], []);
    } finally {
      await browser.close();
      await phone.browser.close();
    }
  });
});
