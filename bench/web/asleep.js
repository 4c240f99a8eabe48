#!/usr/bin/env node
// Wakes a second and main-thread time of the app in Chromium (phone profile), idle on the main
// menu and during a rest, beside their floor: a page with the app's viewport, fixed canvas and
// font that redraws one number on the canvas once a second (bench/web/tick). Each measure runs
// ROUNDS times, interleaved with its floor; medians and the spread (min-max) are printed. Then
// the app's own work for one main-menu frame (the wasm's tick, timed in the page). Last, coming
// back after ten minutes hidden during a rest (another tab in front; the page's clock moved on)
// with the CPU slowed six times: the longest main-thread tasks (Long Tasks, 50 ms or more) until
// the set that follows is drawn, beside the floor page hidden and shown again the same way.
// Goals: idle at most 3 wakes/s and within 1.5x the floor's main-thread time; a rest at most
// 4 wakes/s and within 2x; one frame's own work within 50 us; every task of the return under
// 50 ms.
// usage: asleep.js [SECONDS] [ROUNDS]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { DIST, serve, puppeteer, launchArgs, freshDir, PHONE, AppPage, median } = require('./common');

const TICK = path.join(__dirname, 'tick');

// The renderer's main-thread tasks over `seconds`: how many (wakes, the browser's own included)
// and their time, per second; and how many of them were the app's beat (VantorPage.beatTasks).
async function mainThread(page, seconds) {
  const cdp = await page.target().createCDPSession();
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', '__metadata'] },
    transferMode: 'ReportEvents',
  });
  const beat0 = await page.evaluate(() => (window.VantorPage && VantorPage.beatTasks) || 0);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const beat1 = await page.evaluate(() => (window.VantorPage && VantorPage.beatTasks) || 0);
  await cdp.send('Tracing.end');
  await done;
  await cdp.detach();
  const mains = new Set(events.filter((e) => e.name === 'thread_name' &&
                                             e.args && e.args.name === 'CrRendererMain')
                              .map((e) => e.pid + ':' + e.tid));
  let tasks = 0;
  let us = 0;
  for (const e of events) {
    if (e.ph !== 'X' || !mains.has(e.pid + ':' + e.tid)) continue;
    if (e.name !== 'ThreadControllerImpl::RunTask' && e.name !== 'RunTask') continue;
    tasks += 1;
    us += e.dur || 0;
  }
  return { wakes: tasks / seconds, msPerS: us / 1000 / seconds, beat: (beat1 - beat0) / seconds };
}

// The page's clock, as the app reads it, can be moved on: a hidden spell without the wait.
function movableClock() {
  const real = performance.now.bind(performance);
  window.clockSkew = 0;
  Object.defineProperty(performance, 'now', { value: () => real() + window.clockSkew });
}

async function appPage(browser, origin, rest, clock = false) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  if (clock) await page.evaluateOnNewDocument(movableClock);
  await page.goto(origin + '/', { waitUntil: 'load' });
  const app = new AppPage(page);
  await app.ready();
  await app.dialogOpen('interstitial');
  await app.tapElement('#interstitial-close');
  await app.waitFrames(20);
  if (rest) {
    await app.placeByFitnessTest(40);
    await app.press(320, 750);  // Start Today: set 1
    await app.press(320, 850);  // Done: the rest, a minute or more
  }
  await new Promise((r) => setTimeout(r, 1500));
  return page;
}

// Hides `page` behind another tab for HIDDEN_MS (2000 unless the environment says), slows the CPU six times, moves the app's clock
// on ten minutes and shows the page again; the Long Tasks from then until `shown` holds and a
// second more, in ms.
async function hiddenAndBack(browser, page, shown) {
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden);
  await new Promise((r) => setTimeout(r, Number(process.env.HIDDEN_MS || 2000)));
  const cdp = await page.target().createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push(e.duration);
    }).observe({ type: 'longtask' });
    if (window.clockSkew !== undefined) window.clockSkew += 10 * 60 * 1000;
  });
  await page.bringToFront();
  await other.close();
  await page.waitForFunction(shown, { timeout: 30000 });
  await new Promise((r) => setTimeout(r, 1000));
  const tasks = await page.evaluate(() => window.longTasks);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  return { longest: Math.max(0, ...tasks), count: tasks.length };
}

async function floorPage(browser, origin) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.goto(origin + '/index.html', { waitUntil: 'load' });
  await page.waitForFunction(() => window.ticking === true);
  await new Promise((r) => setTimeout(r, 1500));
  return page;
}

// The wasm's own work for one frame on the main menu: the page's task for each of the frames
// in a row (one frame's time apart on the app's clock), timed in the page over 20000 of them
// (the page's clock is too coarse for one).
async function frameWork(page) {
  const us = await page.evaluate(() => {
    const start = performance.now();
    const n = 20000;
    for (let i = 0; i < n; i++) Module._vantor_web_tick(start + i * (1000 / 30));
    return (performance.now() - start) * 1000 / n;
  });
  return us;
}

(async () => {
  const seconds = Number(process.argv[2] || 6);
  const rounds = Number(process.argv[3] || 3);
  const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-tick-'));
  for (const f of fs.readdirSync(TICK)) fs.copyFileSync(path.join(TICK, f), path.join(floorDir, f));
  fs.mkdirSync(path.join(floorDir, 'fonts'));
  fs.copyFileSync(path.join(DIST, 'fonts', 'dejavu-sans-bold.woff2'),
                  path.join(floorDir, 'fonts', 'dejavu-sans-bold.woff2'));
  const appServer = await serve(DIST, 0);
  const floorServer = await serve(floorDir, 0);
  const appOrigin = 'http://127.0.0.1:' + appServer.address().port;
  const floorOrigin = 'http://127.0.0.1:' + floorServer.address().port;
  const runs = { floor: [], idle: [], rest: [], floorBack: [], back: [] };
  let frameUs = 0;
  try {
    for (let round = 0; round < rounds; round++) {
      for (const which of ['floor', 'idle', 'rest']) {
        const browser = await puppeteer.launch(launchArgs(freshDir('asleep')));
        const page = which === 'floor' ? await floorPage(browser, floorOrigin)
                                       : await appPage(browser, appOrigin, which === 'rest');
        runs[which].push(await mainThread(page, seconds));
        if (which === 'idle' && round === 0) frameUs = await frameWork(page);
        await browser.close();
      }
      for (const which of ['floorBack', 'back']) {
        const browser = await puppeteer.launch(launchArgs(freshDir('asleep')));
        const page = which === 'floorBack' ? await floorPage(browser, floorOrigin)
                                           : await appPage(browser, appOrigin, true, true);
        runs[which].push(await hiddenAndBack(browser, page, which === 'floorBack'
          ? () => true : () => /^Set/.test(document.title)));
        await browser.close();
      }
    }
  } finally {
    for (const s of [appServer, floorServer]) {
      s.closeAllConnections();
      s.close();
    }
    fs.rmSync(floorDir, { recursive: true, force: true });
  }
  const stat = (xs, key) => {
    const v = xs.map((x) => x[key]);
    return { med: median(v), min: Math.min(...v), max: Math.max(...v) };
  };
  const fmt = (s, d) => `${s.med.toFixed(d)} (${s.min.toFixed(d)}-${s.max.toFixed(d)})`;
  const floorMs = stat(runs.floor, 'msPerS');
  console.log(`main thread over ${seconds} s, ${rounds} rounds interleaved, median (spread):`);
  console.log(`  floor, one number a second: ${fmt(stat(runs.floor, 'wakes'), 2)} wakes/s, ` +
              `${fmt(floorMs, 3)} ms/s`);
  for (const [which, wakeGoal, ratioGoal] of [['idle', 3, 1.5], ['rest', 4, 2]]) {
    const w = stat(runs[which], 'wakes');
    const ms = stat(runs[which], 'msPerS');
    const ratio = ms.med / floorMs.med;
    console.log(`  app ${which === 'idle' ? 'idle on the main menu' : 'during a rest'}: ` +
                `${fmt(w, 2)} main-thread tasks/s, of them the beat's ` +
                `${fmt(stat(runs[which], 'beat'), 2)} (goal <= ${wakeGoal}), ${fmt(ms, 3)} ms/s = ` +
                `${ratio.toFixed(2)}x the floor (goal <= ${ratioGoal}x)`);
  }
  console.log(`  the app's own work for one main-menu task: ${frameUs.toFixed(1)} us (goal <= 50)`);
  console.log('back after ten minutes hidden in a rest, CPU slowed 6x, the longest task in ms ' +
              '(0: none of 50 ms or more), median (spread), and the rounds with one:');
  for (const [which, label] of [['floorBack', 'floor, shown again'], ['back', 'the app']]) {
    const longest = stat(runs[which], 'longest');
    const withOne = runs[which].filter((r) => r.count > 0).length;
    console.log(`  ${label}: ${fmt(longest, 0)}, ${withOne} of ${rounds} rounds` +
                (which === 'back' ? ' (goal: none)' : ''));
  }
})();
