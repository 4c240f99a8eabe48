#!/usr/bin/env node
// CPU of the whole browser (every chromium process) while the app idles on the main menu in a
// visible tab, against the same browser showing a blank page (the floor), over the same time.
// Goal: the app under 3 % of one core.  usage: idle_cpu.js [SECONDS]
'use strict';
const fs = require('fs');
const { DIST, serve, puppeteer, launchArgs, freshDir, PHONE, AppPage } = require('./common');

const TICKS = 100;  // clock ticks a second (USER_HZ)

function tree(pid) {
  const out = [pid];
  for (let i = 0; i < out.length; i++) {
    let children = '';
    try {
      children = fs.readFileSync(`/proc/${out[i]}/task/${out[i]}/children`, 'utf8');
    } catch (e) { /* gone */ }
    for (const c of children.split(/\s+/).filter(Boolean)) out.push(Number(c));
  }
  return out;
}

function cpuTicks(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      sum += Number(f[11]) + Number(f[12]);  // utime, stime
    } catch (e) { /* gone */ }
  }
  return sum;
}

async function idle(browser, seconds) {
  const pids = tree(browser.process().pid);
  const t0 = cpuTicks(pids);
  const w0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const used = (cpuTicks(pids) - t0) / TICKS;
  return 100 * used / ((Date.now() - w0) / 1000);
}

(async () => {
  const seconds = Number(process.argv[2] || 10);
  const server = await serve(DIST, 0);
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const results = {};
  try {
    for (const which of ['blank', 'app']) {
      const browser = await puppeteer.launch(launchArgs(freshDir('idle')));
      const page = await browser.newPage();
      await page.setViewport(PHONE);
      if (which === 'app') {
        await page.goto(url, { waitUntil: 'load' });
        const app = new AppPage(page);
        await app.ready();
        await app.dialogOpen('interstitial');
        await page.click('#interstitial-close');
        await app.waitFrames(30);
      } else {
        await page.goto('about:blank');
      }
      await new Promise((r) => setTimeout(r, 1000));
      results[which] = await idle(browser, seconds);
      if (which === 'app') {
        results.painted = await page.evaluate(() => VantorPage.paintCount);
        results.frames = await page.evaluate(() => Module._vantor_web_frames_run());
      }
      await browser.close();
    }
  } finally {
    server.closeAllConnections();
    server.close();
  }
  console.log(`idle CPU over ${seconds} s, % of one core (all chromium processes):`);
  console.log(`  blank page: ${results.blank.toFixed(2)}`);
  console.log(`  the app on its main menu: ${results.app.toFixed(2)}` +
              (results.app < 3 ? ' (under 3 %)' : ' (OVER 3 %)'));
  console.log(`  frames run ${results.frames}, painted ${results.painted}`);
})();
