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
      if (/Content Security Policy|Refused to/.test(m.text()) && !/frame-ancestors/.test(m.text())) {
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
    await app.ready();
    await app.waitFrames(20);
    await shot('main_menu');
    assert.ok((await app.texts()).includes('Vantor Chest Workout'));

    // The house interstitial comes once, a few seconds after the start; its close button has a
    // name and takes the tap.
    await app.dialogOpen('interstitial');
    await shot('interstitial');
    const close = await page.$('#interstitial-close');
    assert.strictEqual(await close.evaluate((b) => b.getAttribute('aria-label')), 'Close advert');
    await close.tap();
    await page.waitForFunction(() => !document.getElementById('interstitial').open);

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
    }));
    assert.deepStrictEqual(seen, { note: 'Vantor Chest Workout is open in another tab or window.',
                                   visible: true, painted: 0 });
    await second.screenshot({ path: path.join(SHOTS, 'second_tab.png') });
    await second.close();
    assert.strictEqual(await app.saveFile(), before);
  });

  it('keeps the other screens looking as in the window', async () => {
    // Settings and the reset confirmation, from the main menu.
    await app.press(320, 850);  // Main Menu
    await app.press(320, 857);  // Settings
    await shot('settings');
    await app.press(320, 750);  // Reset
    await shot('reset_confirmation');
    assert.deepStrictEqual(problems, []);
  });
});
