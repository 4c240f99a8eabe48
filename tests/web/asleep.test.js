// The page asleep between the frames that are due: on the main menu no frame runs and no timer
// fires while nothing can happen; and coming back from ten minutes hidden (another tab in front)
// during a rest, on a CPU slowed six times, the rest has run out as the clock says, and the set
// that follows finds its picture in, loaded while the rest was on. How long the catch-up's tasks
// are is measured by bench/web/asleep.js.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the page asleep between frames', () => {
  let server;
  let origin;
  let browser;
  let page;
  let app;

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
    browser = await puppeteer.launch(launchArgs(freshDir('asleep')));
    page = await browser.newPage();
    await page.setViewport(PHONE);
    // The page's clock, as the app reads it, can be moved on (a hidden spell without the wait).
    await page.evaluateOnNewDocument(() => {
      const real = performance.now.bind(performance);
      window.clockSkew = 0;
      Object.defineProperty(performance, 'now', { value: () => real() + window.clockSkew });
    });
    app = new AppPage(page);
    await page.goto(origin + '/', { waitUntil: 'load' });
    await app.ready();
    await app.dialogOpen('interstitial');
    await page.click('#interstitial-close');
    await app.waitFrames(20);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) {
      server.closeAllConnections();
      server.close();
    }
  });

  it('runs no frame and sets no timer on the main menu while nothing is due', async () => {
    await sleep(500);
    const before = await page.evaluate(() => [Module._vantor_web_frames_ran(), VantorPage.beatTasks]);
    await sleep(1500);
    const later = await page.evaluate(() => [Module._vantor_web_frames_ran(), VantorPage.beatTasks]);
    assert.strictEqual(later[0], before[0], 'frames ran with nothing due');
    assert.ok(later[1] - before[1] <= 1, `${later[1] - before[1]} tasks of the beat`);
    // A tap wakes it: its frame runs at once.
    await app.press(320, 780);  // Record
    assert.ok(await page.evaluate(() => Module._vantor_web_frames_ran()) > later[0]);
    await app.press(320, 850);  // Continue: the main menu again
  });

  it('catches up ten minutes hidden in a rest, the rest over on time', async () => {
    await app.placeByFitnessTest(40);
    await app.press(320, 750);  // Start Today: set 1
    await app.press(320, 850);  // Done: the rest
    await page.waitForFunction(() => /^Rest/.test(document.title), { timeout: 10000 });
    const picture = () => page.evaluate(() => performance.getEntriesByType('resource')
      .filter((r) => r.name.endsWith('/images/benchpushup_large.svg')).length);
    await page.waitForFunction(() => performance.getEntriesByType('resource')
      .some((r) => r.name.endsWith('/images/benchpushup_large.svg')), { timeout: 10000 });

    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    const cdp = await page.target().createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
    const counted = await page.evaluate(() => {
      window.clockSkew += 10 * 60 * 1000;  // ten minutes hidden
      return Module._vantor_web_frames_ran();
    });
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => /^Set/.test(document.title), { timeout: 20000 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    assert.ok(await page.evaluate(() => Module._vantor_web_frames_ran()) > counted);
    // The set's picture was not fetched again, and is drawn.
    assert.strictEqual(await picture(), 1);
    assert.ok((await app.images()).includes('benchpushup_large'));
  });
});
