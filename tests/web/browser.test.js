// The app in a real browser: Debian's chromium on an emulated phone with touch. A whole first
// training day by taps; the record kept across a reload and offline (from the service worker);
// a second tab that only says the app is open elsewhere; no installability errors; and a
// screenshot of every screen in build/web/screenshots for people to look at.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { WEB, DIST, freshDir, launchArgs, PHONE, AppPage, storedFiles } = require('./support');

const SHOTS = process.env.VANTOR_SHOTS || path.join(WEB, 'screenshots');

describe('the app in a browser', () => {
  let server;
  let origin;
  let browser;
  let page;
  let app;
  const problems = [];  // page errors and CSP violations: any fails the run

  before(async () => {
    fs.mkdirSync(SHOTS, { recursive: true });
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    page = await browser.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('requestfailed', (r) => problems.push('failed: ' + r.url() + ' ' +
                                                   (r.failure() && r.failure().errorText)));
    page.on('console', (m) => {
      if (/Content Security Policy|Refused to/.test(m.text())) {
        problems.push(m.text());
      }
    });
    await page.setViewport(PHONE);
    app = new AppPage(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) {
      server.closeAllConnections();
      server.close();
    }
  });

  const shot = (name) => page.screenshot({ path: path.join(SHOTS, name + '.png') });

  it('trains a whole first day by taps', async () => {
    await page.goto(origin + '/', { waitUntil: 'load' });
    // The house interstitial is up within a second (30 frames of the beat) of the first frame:
    // as soon as its picture has loaded, before the person has begun on the screen under it.
    const shownAt = await page.waitForFunction(() => {
      try {
        return document.getElementById('interstitial').open && Module._vantor_web_frames_run();
      } catch (e) {
        return false;
      }
    }, { timeout: 30000 });
    assert.ok((await shownAt.jsonValue()) <= 31, 'interstitial at frame ' + (await shownAt.jsonValue()));
    await app.ready();

    // The house interstitial comes once; its close button has a name and takes the tap.
    await app.dialogOpen('interstitial');
    await shot('interstitial');
    const close = await page.$('#interstitial-close');
    assert.strictEqual(await close.evaluate((b) => b.getAttribute('aria-label')), 'Close advert');
    await close.tap();
    await page.waitForFunction(() => !document.getElementById('interstitial').open);
    await app.waitFrames(20);
    await shot('main_menu');
    assert.ok((await app.texts()).includes('Vantor Chest Workout'));

    // One press per tap: the main menu clicks once for each (never again for the emulated mouse).
    const clicks = await page.evaluate(() => VantorPage.clicks);
    await app.tap(320, 420);  // the logo, in no band: only a click
    await app.waitFrames(3);
    assert.strictEqual(await page.evaluate(() => VantorPage.clicks), clicks + 1);

    // Training: the fitness test asks through the number dialog, focused with its number selected.
    await app.tap(320, 640);
    await app.dialogOpen('number-dialog');
    const field = await page.evaluate(() => {
      const input = document.getElementById('number-input');
      return { focused: document.activeElement === input, mode: input.inputMode,
               selected: input.selectionStart === 0 && input.selectionEnd === input.value.length,
               value: input.value };
    });
    assert.deepStrictEqual(field, { focused: true, mode: 'numeric', selected: true, value: '10' });
    await shot('fitness_test');
    await page.keyboard.type('25');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('number-dialog').open);
    await app.waitFrames(20);
    await shot('overview');

    await app.press(320, 750);  // Start Today: set 1
    await shot('set_screen');
    await app.press(320, 750);  // Tutorial
    assert.ok((await app.images()).includes('pushup_tutorial_1'));
    await shot('tutorial');
    await app.press(320, 850);  // Done: back to set 1
    assert.ok((await app.images()).includes('pushup_large'));
    await app.press(320, 850);  // Done: rest 1
    await shot('rest_screen');
    await app.press(320, 850);  // cut short: set 2
    await app.press(320, 850);  // Done: rest 2
    await app.press(320, 850);  // set 3
    await app.press(320, 850);  // Done: the feedback screen
    assert.ok((await app.images()).includes('just_right'));
    await shot('feedback');
    await app.press(320, 750);  // Just Right
    await shot('done_for_today');
    await app.press(320, 850);  // Continue: the record
    await shot('record_page_1');
    const save = await app.saveFile();
    assert.match(save, /^Day=1$/m);
    assert.match(save, /^Firsttime=0$/m);
    assert.match(save, /\[Dailytotal\]\n0=\d+/);
    await app.synced();
  });

  let record;
  it('shows the same record after a reload', async () => {
    record = await app.texts();
    await page.reload({ waitUntil: 'load' });
    await app.ready();
    await app.closeInterstitial();
    await app.press(320, 780);  // Record
    assert.deepStrictEqual(await app.texts(), record);
  });

  it('starts offline from the service worker and shows the same record', async () => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    server = null;
    await page.reload({ waitUntil: 'load' });
    await app.ready();
    await app.closeInterstitial();  // its picture comes from the service worker's cache too
    await app.press(320, 780);
    assert.deepStrictEqual(await app.texts(), record);
    await shot('offline_record');
  });

  it('reports no installability errors', async () => {
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors, []);
    const { url, errors } = await cdp.send('Page.getAppManifest');
    assert.ok(url.endsWith('manifest.webmanifest'));
    assert.deepStrictEqual(errors, []);
  });

  it('a second tab only says that the app is open elsewhere and writes nothing', async () => {
    const before = await app.saveFile();
    const second = await browser.newPage();
    await second.setViewport(PHONE);
    await second.goto(origin + '/', { waitUntil: 'load' });
    await second.waitForFunction(() => VantorPage.openElsewhere === true, { timeout: 20000 });
    const seen = await second.evaluate(() => ({
      note: document.getElementById('elsewhere').textContent,
      visible: !document.getElementById('elsewhere').hidden,
      painted: VantorPage.paintCount || 0,
      canvas: getComputedStyle(document.getElementById('screen')).display,
    }));
    assert.deepStrictEqual(seen, { note: 'Vantor Chest Workout is open in another tab or window.',
                                   visible: true, painted: 0, canvas: 'none' });
    await second.screenshot({ path: path.join(SHOTS, 'second_tab.png') });
    await second.close();
    assert.strictEqual(await app.saveFile(), before);
  });

  it('keeps the other screens looking as in the window', async () => {
    // Settings and the reset confirmation, from the main menu.
    await app.press(320, 850);  // Main Menu
    await app.press(320, 857);  // Settings
    await shot('settings');
    assert.ok((await app.images()).includes('easy'));
    await app.press(320, 750);  // Reset
    await shot('reset_confirmation');
    assert.deepStrictEqual(problems, []);
  });
});

// The first load of a new profile, opening its IndexedDB database made slow as on a busy phone:
// the app starts on an empty folder without waiting for it, and the first screen's images come
// in one document and look as their own files do.
describe('the first load', () => {
  let server;
  let browser;
  let page;
  const logged = [];
  const requests = [];

  before(async () => {
    server = await serve(DIST, 0, '127.0.0.1', { requests });
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    page = await browser.newPage();
    page.on('console', (m) => {
      if (m.text().startsWith('vantor: ')) logged.push(m.text());
    });
    await page.evaluateOnNewDocument(() => {
      const open = IDBFactory.prototype.open;
      let first = true;
      IDBFactory.prototype.open = function (...args) {
        const req = open.apply(this, args);
        if (!first) return req;
        first = false;
        // The page's early read: its answer three seconds late, marked when it is given.
        const late = (fn) => function (e) {
          setTimeout(() => {
            performance.mark('database-answered');
            fn.call(this, e);
          }, 3000);
        };
        let success = null;
        Object.defineProperty(req, 'onsuccess', {
          set(fn) { success = fn; req.addEventListener('success', late((e) => success(e))); },
          get() { return success; },
        });
        return req;
      };
    });
    await page.setViewport(PHONE);
    await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
    await new AppPage(page).ready();
  });

  after(async () => {
    if (browser) await browser.close();
    server.closeAllConnections();
    server.close();
  });

  it('fetches each file once, compressed, the offline copy included', async () => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    const cached = await page.evaluate(async () => {
      const cache = await caches.open((await caches.keys())[0]);
      return (await cache.keys()).length;
    });
    const count = {};
    for (const r of requests) count[r.path] = (count[r.path] || 0) + 1;
    const twice = Object.keys(count).filter((p) => count[p] > 1);
    const plain = requests.filter((r) => !r.encoding && !/\.(png|woff2)$/.test(r.path))
      .map((r) => r.path);
    assert.deepStrictEqual({ twice, plain }, { twice: [], plain: [] });
    assert.ok(cached > 50 && requests.length >= cached, `${requests.length} requests, ${cached} cached`);
  });

  it('loads the first screen\'s images in one document, drawn as their own files', async () => {
    const found = await page.evaluate(async () => {
      const fetched = performance.getEntriesByType('resource')
        .map((r) => r.name).filter((n) => n.includes('/images/')).map((n) => n.split('/').pop());
      const load = (src) => new Promise((resolve, reject) => {
        const img = new Image();
        img.onload = () => resolve(img);
        img.onerror = reject;
        img.src = 'images/' + src;
      });
      const pixels = (img, x, y, w, h) => {
        const c = document.createElement('canvas');
        c.width = w * 3;
        c.height = h * 3;
        const g = c.getContext('2d');
        g.drawImage(img, x, y, w, h, 0, 0, c.width, c.height);
        return g.getImageData(0, 0, c.width, c.height).data;
      };
      const { sheet: table, images } = VantorPage.assets;
      const sheet = await load(table.file);
      const unlike = [];
      for (const [key, [x, y, w, h]] of Object.entries(table.parts)) {
        const at = key.lastIndexOf(':');
        const own = await load(VantorPage.imageFile(images, key.slice(0, at), Number(key.slice(at + 1))));
        const a = pixels(sheet, x, y, w, h);
        const b = pixels(own, 0, 0, own.naturalWidth, own.naturalHeight);
        let off = 0;
        for (let i = 0; i < a.length; i++) off = Math.max(off, Math.abs(a[i] - b[i]));
        if (a.length !== b.length || off > 2) unlike.push(key + ' by ' + off);
      }
      return { fetched, parts: Object.keys(table.parts), unlike };
    });
    assert.ok(found.parts.includes('training:0') && found.parts.includes('icon:0'), found.parts);
    assert.deepStrictEqual(found.fetched.sort(),
                           ['first-screen.sheet.svg', 'house_banner.svg', 'house_interstitial.svg']);
    assert.deepStrictEqual(found.unlike, []);
  });

  it('starts a first visit on an empty folder without waiting for the database', async () => {
    // The app started before the database answered, however long the start itself took.
    await page.waitForFunction(() => performance.getEntriesByName('database-answered').length > 0);
    const marks = await page.evaluate(() => Object.fromEntries(
      performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])));
    assert.ok(marks['vantor-start'] < marks['database-answered'], JSON.stringify(marks));
    assert.deepStrictEqual(logged, []);
    // The adverts' pictures load after the first frame; the banner waits for its own.
    const banner = await page.evaluate(() => {
      const img = document.querySelector('#banner img');
      const fetched = performance.getEntriesByType('resource')
        .find((r) => r.name.endsWith('/house_banner.svg'));
      return { shown: !document.getElementById('banner').hidden,
               drawn: img.complete && img.naturalWidth > 0,
               afterFirstFrame: fetched.startTime >= VantorPage.firstFrame };
    });
    assert.deepStrictEqual(banner, { shown: true, drawn: true, afterFirstFrame: true });
    // The database is there all the same, and the first save lands in it.
    await page.evaluate(() => {
      FS.writeFile('/data/savedata.ini', '[save1]\nDay=3\n');
      VantorPage.syncData();
    });
    await new AppPage(page).synced();
    const stored = await storedFiles(page, 'http://127.0.0.1:' + server.address().port);
    assert.match(stored['/data/savedata.ini'] || '', /^Day=3$/m, JSON.stringify(stored));
  });
});

// On a slow link the page paints the app's first frame, as the build recorded it, before the
// wasm has come; the app's own first frame then paints exactly the same draws.
describe('the first picture', () => {
  it('is the app\'s first frame, painted before the wasm is ready', async () => {
    const server = await serve(DIST, 0);
    const browser = await puppeteer.launch(launchArgs(freshDir('picture')));
    try {
      const page = await browser.newPage();
      await page.setViewport(PHONE);
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
      });
      await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
      await new AppPage(page).ready();
      await page.waitForFunction(() => VantorPage.firstFrame, { timeout: 30000 });
      const seen = await page.evaluate(() => ({
        recorded: VantorPage.assets.firstFrame,
        drawn: VantorPage.firstFrameDraws,
        pictureBeforeWasm: VantorPage.firstPicture <
          performance.getEntriesByName('vantor-wasm')[0].startTime,
      }));
      assert.ok(seen.recorded.length > 5, JSON.stringify(seen.recorded));
      assert.deepStrictEqual(seen.drawn, seen.recorded);
      assert.strictEqual(seen.pictureBeforeWasm, true);
    } finally {
      await browser.close();
      server.closeAllConnections();
      server.close();
    }
  });
});

// A tap on the first picture, made before the app runs (its wasm held back here), is kept where
// it was made and given to the app when it starts: one tap, one press, one click, taken by the
// main menu as any press within its arming (it opens nothing).
describe('a tap before the app runs', () => {
  it('is kept and given to the app as one press when it starts', async () => {
    const server = await serve(DIST, 0);
    const browser = await puppeteer.launch(launchArgs(freshDir('early-tap')));
    try {
      const page = await browser.newPage();
      await page.setViewport(PHONE);
      await page.setRequestInterception(true);
      const held = [];
      let holding = true;
      page.on('request', (r) => {
        if (holding && r.url().endsWith('/vantor.wasm')) held.push(r);
        else r.continue();
      });
      await page.goto('http://127.0.0.1:' + server.address().port + '/',
                      { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() => window.VantorPage && VantorPage.firstPicture,
                                 { timeout: 30000 });
      const place = await page.evaluate(() => VantorPage.place);
      await page.touchscreen.tap(place.left + 320 * place.scale, place.top + 780 * place.scale);
      const kept = await page.evaluate(() => ({
        presses: VantorPage.earlyPresses.map((p) => [Math.round(p.x), Math.round(p.y)]),
        started: Boolean(VantorPage.started),
        clicks: VantorPage.clicks,
      }));
      assert.deepStrictEqual(kept, { presses: [[320, 780]], started: false, clicks: 0 });
      holding = false;
      for (const r of held) r.continue();
      await new AppPage(page).ready();
      const after = await page.evaluate(() => ({ clicks: VantorPage.clicks, title: document.title }));
      assert.deepStrictEqual(after, { clicks: 1, title: 'Vantor Chest Workout' });
    } finally {
      await browser.close();
      server.closeAllConnections();
      server.close();
    }
  });
});

describe('the other screens and services in a browser', () => {
  let server;
  let origin;
  let browser;
  let page;
  let app;

  // A save file in the shape the app writes, at progress `code` with a short log.
  const saved = (code) => `[save1]\nFirsttime=0\nProgress=${code}\nTotal=310\nDay=9\n` +
    '[Date]\n8="4/3/2026"\n7="2/3/2026"\n6="28/2/2026"\n[Dailytotal]\n8=23\n7=21\n6=0\n';

  // Puts `text` in the data folder (and IndexedDB), then starts the app again on it.
  async function startWith(text) {
    await page.evaluate((t) => {
      FS.writeFile('/data/savedata.ini', t);
      VantorPage.syncData();
    }, text);
    await app.synced();
    await page.reload({ waitUntil: 'load' });
    await app.ready();
    const ad = await page.$('#interstitial');
    await page.waitForFunction(() => document.getElementById('interstitial').open, { timeout: 20000 });
    await ad.$eval('#interstitial-close', (b) => b.click());
    await app.waitFrames(3);
  }

  // From the main menu through a whole training day to the outcome of `verdict` (its y).
  async function trainTo(verdict) {
    await app.press(320, 640);
    await app.press(320, 750);
    for (let i = 0; i < 5; i++) await app.press(320, 850);  // Done, Continue, Done, Continue, Done
    assert.ok((await app.images()).includes('just_right'));
    await app.press(320, verdict);
  }

  const shot = (name) => page.screenshot({ path: path.join(SHOTS, name + '.png') });

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    page = await browser.newPage();
    await page.setViewport(PHONE);
    app = new AppPage(page);
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
  });

  after(async () => {
    if (browser) await browser.close();
    server.closeAllConnections();
    server.close();
  });

  // Without a share sheet: the consent card says in words what Allow does; after Allow the
  // network's share page opens in a new tab with the app's link, the record is on the
  // clipboard, the box says the page was opened (never that a post was made), and the outbox
  // keeps the record of the share.
  it('opens the share page through the consent card and says so', async () => {
    await browser.defaultBrowserContext().overridePermissions(origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await startWith(saved(131));
    await page.evaluate(() => {
      window.opened = [];
      window.open = (...args) => { window.opened.push(args); return {}; };
    });
    await app.press(320, 780);  // Record
    await app.press(500, 650);  // Next
    await shot('record_page_2');
    await app.press(320, 850);  // Continue: the main menu
    await app.press(320, 780);
    await app.tap(320, 750);  // Share on Facebook
    await app.dialogOpen('consent-dialog');
    assert.deepStrictEqual(await page.$eval('#consent-dialog', (d) => d.innerText.split('\n').filter((l) => l)),
      ['Share your record on Facebook?',
       'Allow opens Facebook\'s share page in your browser with the app\'s link, and copies your ' +
       'record for you to paste into your post. Nothing is posted until you post it there.',
       'Don\'t Allow', 'Allow']);
    await shot('consent_card');
    await page.click('#consent-allow');
    await app.dialogOpen('message-dialog');
    assert.strictEqual(await page.$eval('#message-text', (p) => p.textContent),
                       'Facebook\'s share page is open in your browser with the app\'s link. Your ' +
                       'record is copied: paste it into your post there. Nothing is posted until you post it.');
    await shot('message_box');
    await page.click('#message-ok');
    const opened = await page.evaluate(() => window.opened);
    assert.strictEqual(opened.length, 1);
    assert.deepStrictEqual(opened[0], ['https://www.facebook.com/sharer/sharer.php?u=' +
      encodeURIComponent('https://example.com/vantor/chest-workout'), '_blank']);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /^I have done a total of \d+ push ups in \d+ training days?\.$/);
    const outbox = await page.evaluate(() => FS.readFile('/data/outbox.jsonl', { encoding: 'utf8' }));
    assert.match(outbox, /^\{"path":"me\/feed","method":"POST","params":\{"message":"[^"]+",/);
    assert.strictEqual(outbox.split('\n').length, 2);
  });

  it('keeps the rest countdown going while the tab is hidden', async () => {
    await app.press(320, 850);  // Continue: the main menu
    await app.press(320, 640);  // Training
    await app.press(320, 750);  // Start Today
    await app.press(320, 850);  // Done: the rest
    const count = async () => {
      const texts = await page.evaluate(() => VantorPage.lastPaint
        .filter((c) => c[0] === 'text' && c[1] === 0).map((c) => c[6]));
      return Number(texts.find((t) => /^\d+$/.test(t)));
    };
    const before = await count();
    // Another tab in front hides this one: its animation frames stop.
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
    await new Promise((resolve) => setTimeout(resolve, 4000));
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible');
    await app.waitFrames(3);
    const after = await count();
    await front.close();
    assert.ok(before - after >= 4 && before - after <= 6, `from ${before} to ${after}`);
    await shot('rest_after_hidden');
  });

  it('says over the page that saving fails, and saves when the page is hidden', async () => {
    await startWith(saved(131));
    await page.evaluate(() => FS.chmod('/data', 0o500));  // nothing can be written there now
    await app.press(320, 640);  // Training
    await app.press(320, 750);  // Start Today
    await app.press(320, 850);  // Done: the set goes to the total, which cannot be saved
    await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 10000 });
    assert.match(await page.$eval('#notice', (p) => p.textContent), /could not be saved/);
    await shot('saving_fails');
    await page.evaluate(() => FS.chmod('/data', 0o700));
    // Another tab in front hides this one: the waiting save gets its try before the write-back.
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
    await app.synced();
    const total = (text) => Number((/^Total=(\d+)$/m.exec(text || '') || [])[1]);
    const stored = await storedFiles(front, origin);
    assert.ok(total(stored['/data/savedata.ini']) > 310, stored['/data/savedata.ini']);
    await front.close();
    await page.bringToFront();
    await page.waitForFunction(() => /saved again/.test(document.getElementById('notice').textContent),
                               { timeout: 10000 });
  });

  it('shows the level-complete and program-complete screens', async () => {
    await startWith(saved(131));
    await trainTo(850);  // Too Easy on the third day of level 1
    await shot('level_complete');
    assert.match(await app.saveFile(), /^Progress=211$/m);
    await startWith(saved(833));
    await trainTo(850);
    await shot('program_complete');
    assert.match(await app.saveFile(), /^Progress=833$/m);
  });

  it('installs as an app that looks like one on every phone', async () => {
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const { errors } = await cdp.send('Page.getAppManifest');
    assert.deepStrictEqual({ installabilityErrors, errors }, { installabilityErrors: [], errors: [] });
    // Every picture the manifest and the page name for launchers and install dialogs is there,
    // of the size it is said to be.
    const seen = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      const size = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => {
          const c = document.createElement('canvas');
          c.width = img.naturalWidth;
          c.height = img.naturalHeight;
          c.getContext('2d').drawImage(img, 0, 0);
          const corner = c.getContext('2d').getImageData(0, 0, 1, 1).data[3];
          resolve({ size: img.naturalWidth + 'x' + img.naturalHeight, opaque: corner === 255 });
        };
        img.onerror = () => resolve({ size: 'missing' });
        img.src = src;
      });
      const wrong = [];
      for (const item of [...manifest.icons, ...manifest.screenshots]) {
        const got = await size(item.src);
        if (item.sizes !== 'any' && got.size !== item.sizes) wrong.push(item.src + ' ' + got.size);
        if (item.purpose === 'maskable' && !got.opaque) wrong.push(item.src + ' not full-bleed');
      }
      const touch = document.querySelector('link[rel="apple-touch-icon"]').href;
      const meta = (name) => (document.querySelector('meta[name="' + name + '"]') || {}).content;
      return {
        wrong,
        maskable: manifest.icons.filter((i) => i.purpose === 'maskable').map((i) => i.sizes),
        screenshots: manifest.screenshots.filter((i) => i.form_factor === 'narrow').length > 0,
        shortcut: manifest.shortcuts.map((x) => [x.name, x.url]),
        touch: await size(touch),
        statusBar: meta('apple-mobile-web-app-status-bar-style'),
        capable: meta('apple-mobile-web-app-capable'),
      };
    });
    assert.deepStrictEqual(seen, {
      wrong: [], maskable: ['192x192', '512x512'], screenshots: true,
      shortcut: [['Training', './?start=training']], touch: { size: '180x180', opaque: true },
      statusBar: 'black', capable: 'yes',
    });
  });

  it('goes straight to the training overview from the shortcut', async () => {
    await page.evaluate((t) => {
      FS.writeFile('/data/savedata.ini', t);
      VantorPage.syncData();
    }, saved(131));
    await app.synced();
    await page.goto(origin + '/?start=training', { waitUntil: 'load' });
    await app.ready();
    const images = await app.images();
    assert.ok(images.includes('start_today') && !images.includes('training'), images.join(' '));
  });

  it('uses the share sheet, notifications and new tabs of the browser', async () => {
    const context = await browser.createBrowserContext();
    const shared = await context.newPage();
    await shared.evaluateOnNewDocument(() => {
      // Notifications granted, and every one shown recorded; new tabs recorded, not opened.
      window.shown = [];
      window.asked = 0;
      window.opened = [];
      class FakeNotification {
        constructor(title, options) { window.shown.push([title, options.body]); }
      }
      FakeNotification.permission = 'granted';
      FakeNotification.requestPermission = () => { window.asked++; return Promise.resolve('granted'); };
      window.Notification = FakeNotification;
      ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
        window.shown.push([title, options.body]);
        return Promise.resolve();
      };
      window.open = (...args) => { window.opened.push(args); return null; };
      window.shares = [];
      window.shareRefused = false;
      navigator.share = (data) => {
        window.shares.push(data);
        return window.shareRefused ? Promise.reject(new Error('AbortError')) : Promise.resolve();
      };
    });
    await shared.setViewport(PHONE);
    await shared.goto(origin + '/', { waitUntil: 'load' });
    const other = new AppPage(shared);
    await other.ready();
    await shared.waitForFunction(() => document.getElementById('interstitial').open, { timeout: 20000 });
    await shared.click('#interstitial-close');
    await other.press(320, 780);  // Record
    // The sheet shares to wherever the person picks: it says the record was shared, or not.
    for (const [refused, said] of [[false, 'Your record was shared.'],
                                   [true, 'Your record was not shared.']]) {
      await shared.evaluate((r) => { window.shareRefused = r; }, refused);
      await other.tap(320, 750);
      await other.dialogOpen('message-dialog');
      assert.strictEqual(await shared.$eval('#message-text', (p) => p.textContent), said);
      await shared.click('#message-ok');
      await other.waitFrames(20);
    }
    const shares = await shared.evaluate(() => window.shares);
    assert.strictEqual(shares.length, 2);
    assert.ok(shares[0].text.length > 0 && /^https?:\/\//.test(shares[0].url), JSON.stringify(shares[0]));
    assert.strictEqual(await shared.$('#consent-dialog[open]'), null, 'no consent card');
    assert.strictEqual(await other.page.evaluate(() => {
      try {
        return FS.readFile('/data/outbox.jsonl', { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    }), null, 'no outbox');

    // A reminder that fell due while the app was closed is shown once at the next start.
    await shared.evaluate(() => {
      FS.writeFile('/data/reminders.jsonl', JSON.stringify({
        fireTime: 46000.5, title: 'Time to Workout!', message: 'Your next chest day is today.',
        data: 'daily_reward',
      }) + '\n');
      VantorPage.syncData();
    });
    await other.synced();
    await shared.reload({ waitUntil: 'load' });
    await other.ready();
    assert.deepStrictEqual(await shared.evaluate(() => window.shown),
                           [['Time to Workout!', 'Your next chest day is today.']]);
    assert.doesNotMatch(await shared.evaluate(() => FS.readFile('/data/reminders.jsonl',
                                                                { encoding: 'utf8' })), /Workout/);
    // A store address opens in a new tab that cannot reach back to the app.
    await shared.waitForFunction(() => document.getElementById('interstitial').open, { timeout: 20000 });
    await shared.click('#interstitial-close');
    await other.press(320, 710);  // Full Version
    const opened = await shared.evaluate(() => window.opened);
    assert.strictEqual(opened.length, 1);
    assert.match(opened[0][0], /^https?:\/\//);
    assert.deepStrictEqual(opened[0].slice(1), ['_blank', 'noopener']);
    assert.strictEqual(await shared.evaluate(() => window.asked), 0, 'no permission asked at load');
    await context.close();
  });
});
