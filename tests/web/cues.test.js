// The rest cues in a real browser (Debian's chromium on an emulated phone), three profiles side
// by side so that their one-minute rests run at once:
//   - in front: leave to notify asked at Start Today and not before (refused here); ticks at the
//     last three seconds and a chime at the end through Web Audio, and a vibration;
//   - hidden: the rest keeps time behind another tab, its end shows one notification through the
//     service worker within a second, and the next set is on the screen on return;
//   - switched off in the "Your data" dialog: the choice survives a restart and silences all.
// Web Audio and the vibration are observed by wrapping the browser's own calls.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

const REST_MS = 60000;  // progress 111: a 60-second rest

// Wraps what the cues call, before any script of the page runs. `refuse`: the person answers
// the question for leave to notify with no.
function instrument(refuse) {
  // Only the app's own pages (a blank page or a worker has none of these).
  if (typeof ServiceWorkerRegistration === 'undefined' || typeof Notification === 'undefined') {
    return;
  }
  window.__audio = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.__audio.push({ seconds: this.buffer ? this.buffer.duration : 0, at: Date.now() });
    return start.apply(this, args);
  };
  window.__vibrations = [];
  Navigator.prototype.vibrate = function (pattern) {
    window.__vibrations.push({ pattern, at: Date.now() });
    return true;
  };
  window.__asked = [];
  if (refuse) {
    let answer = 'default';
    Object.defineProperty(Notification, 'permission', { get: () => answer });
    Notification.requestPermission = () => {
      window.__asked.push(Date.now());
      answer = 'denied';
      return Promise.resolve(answer);
    };
  } else {
    const ask = Notification.requestPermission.bind(Notification);
    Notification.requestPermission = () => {
      window.__asked.push(Date.now());
      return ask();
    };
  }
  window.__shown = [];
  const show = ServiceWorkerRegistration.prototype.showNotification;
  ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
    window.__shown.push({ title, options, at: Date.now(), hidden: document.hidden });
    return show.call(this, title, options);
  };
}

// What the wrapped calls saw: the tones by length (the click is 20 ms, the rest's tick 35 ms,
// the chime 450 ms), the vibrations, the questions and the notifications.
function heard(page) {
  return page.evaluate(() => ({
    ticks: window.__audio.filter((a) => a.seconds > 0.03 && a.seconds < 0.1),
    chimes: window.__audio.filter((a) => a.seconds >= 0.3 && a.seconds < 0.5),
    vibrations: window.__vibrations,
    asked: window.__asked,
    shown: window.__shown,
  }));
}

// A fresh profile's page of the app, past the interstitial and the fitness test, on the
// training overview.
async function overview(context, origin, refuse) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.evaluateOnNewDocument(instrument, refuse);
  await page.setViewport(PHONE);
  await page.goto(origin + '/', { waitUntil: 'load' });
  const app = new AppPage(page);
  await app.ready();
  await app.closeInterstitial();
  await app.placeByFitnessTest(25);
  return { page, app, problems };
}

// Start Today, then Done: the rest begins in the frame that takes the tap. The page's clock when
// the tap went in.
async function startRest(app) {
  await app.press(320, 750);  // Start Today
  const before = await app.page.evaluate(() => Date.now());
  await app.tap(320, 850);  // Done
  await app.page.waitForFunction(() => VantorPage.lastPaint.some((c) => c[6] === 'Now Rest For'));
  return before;
}

const restOver = (app) => app.page.waitForFunction(
  () => VantorPage.lastPaint.some((c) => c[1] === 'benchpushup_large'),
  { timeout: REST_MS + 20000 });

describe('rest cues in a browser', () => {
  let server;
  let origin;
  let browser;
  const runs = {};

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
    browser = await puppeteer.launch(launchArgs(freshDir('cues')));

    // In front, leave to notify refused.
    runs.front = (async () => {
      const context = await browser.createBrowserContext();
      const s = await overview(context, origin, true);
      const beforeStart = await heard(s.page);
      const began = await startRest(s.app);
      await restOver(s.app);
      await s.app.waitFrames(10);
      return { ...s, beforeStart, began, after: await heard(s.page) };
    })();

    // Hidden behind another tab, leave to notify granted.
    runs.hidden = (async () => {
      const context = await browser.createBrowserContext();
      await context.overridePermissions(origin, ['notifications']);
      const s = await overview(context, origin, false);
      await s.page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                   { timeout: 20000 });
      const began = await startRest(s.app);
      const other = await context.newPage();
      await other.bringToFront();
      const hidden = await s.page.evaluate(() => document.visibilityState);
      // Looked at again a little after the rest's end.
      await new Promise((resolve) => setTimeout(resolve, REST_MS + 3000));
      const whileHidden = await heard(s.page);
      const framesHidden = await s.app.frames();
      await s.page.bringToFront();
      const onReturn = await s.app.images();
      return { ...s, began, hidden, whileHidden, framesHidden, onReturn };
    })();

    // Switched off in the data dialog, then the app started again.
    runs.off = (async () => {
      const context = await browser.createBrowserContext();
      await context.overridePermissions(origin, ['notifications']);
      const s = await overview(context, origin, false);
      const box = await openSwitch(s.page);
      const wasOn = await box.evaluate((b) => b.checked);
      await box.click();
      await s.page.keyboard.press('Escape');
      await s.app.synced();
      await s.page.reload({ waitUntil: 'load' });
      await s.app.ready();
      await s.app.closeInterstitial();
      const stillOff = await (await openSwitch(s.page)).evaluate((b) => !b.checked);
      await s.page.keyboard.press('Escape');
      await s.app.press(320, 640);  // Training
      const began = await startRest(s.app);
      await restOver(s.app);
      await s.app.waitFrames(10);
      return { ...s, wasOn, stillOff, began, after: await heard(s.page) };
    })();
    // A failure in one run is reported by its own check.
    for (const run of Object.values(runs)) run.catch(() => {});
  });

  // The switch in the "Your data" dialog.
  async function openSwitch(page) {
    await page.click('#your-data');
    await page.waitForFunction(() => document.getElementById('data-dialog').open);
    return page.waitForSelector('#rest-cues', { visible: true });
  }

  after(async () => {
    if (browser) await browser.close();
    if (server) {
      server.closeAllConnections();
      server.close();
    }
  });

  it('asks leave to notify at Start Today, and ticks, chimes and vibrates at the end', async () => {
    const r = await runs.front;
    assert.deepStrictEqual(r.problems, []);
    assert.strictEqual(r.beforeStart.asked.length, 0, 'not asked at load nor before Start Today');
    assert.strictEqual(r.after.asked.length, 1);
    assert.ok(r.after.asked[0] < r.began, 'asked at Start Today');
    const end = r.began + REST_MS;
    assert.strictEqual(r.after.ticks.length, 3);
    r.after.ticks.forEach((t, i) => {
      assert.ok(Math.abs(t.at - (end - 3000 + 1000 * i)) < 1500, 'tick ' + (3 - i));
    });
    assert.strictEqual(r.after.chimes.length, 1);
    assert.ok(r.after.chimes[0].at >= end - 200, 'the chime at the end, not before');
    assert.deepStrictEqual(r.after.vibrations.map((v) => v.pattern), [[120, 90, 120]]);
    assert.deepStrictEqual(r.after.shown, [], 'refused, and in front: no notification');
  });

  it('keeps time while hidden and notifies within a second of the end', async () => {
    const r = await runs.hidden;
    assert.deepStrictEqual(r.problems, []);
    assert.strictEqual(r.hidden, 'hidden');
    assert.ok(r.framesHidden >= 1800, 'the rest ran its frames while hidden');
    assert.strictEqual(r.whileHidden.shown.length, 1);
    const shown = r.whileHidden.shown[0];
    assert.strictEqual(shown.title, 'Rest over \u2014 time for set 2');
    assert.match(shown.options.icon, /icon-192\.png$/);
    assert.ok(shown.hidden);
    const late = shown.at - (r.began + REST_MS);
    assert.ok(late > -100 && late < 1000, 'shown ' + late + ' ms after the end');
    assert.strictEqual(r.whileHidden.chimes.length, 1);
    assert.ok(r.onReturn.includes('benchpushup_large'), 'the set screen of set 2 on return');
  });

  it('turns every cue off from the data dialog, across a restart', async () => {
    const r = await runs.off;
    assert.deepStrictEqual(r.problems, []);
    assert.ok(r.wasOn, 'on by default');
    assert.ok(r.stillOff, 'still off after the restart');
    assert.deepStrictEqual([r.after.ticks, r.after.chimes, r.after.vibrations, r.after.shown],
                           [[], [], [], []]);
  });
});
