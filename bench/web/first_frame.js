#!/usr/bin/env node
// First frame after navigation in headless chromium: the app (its main menu painted with every
// image and both fonts) against a bare page of our own that loads one font and paints one
// canvas text, loaded alternately in one run, each time in a fresh profile (nothing cached).
// Goal: the app within 2x of the bare page.  usage: first_frame.js [ROUNDS]
'use strict';
const fs = require('fs');
const path = require('path');
const { DIST, BARE, serve, puppeteer, launchArgs, freshDir, PHONE, median } = require('./common');

async function measure(url, probe) {
  const browser = await puppeteer.launch(launchArgs(freshDir('ff')));
  try {
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(probe, { timeout: 30000 });
    return await page.evaluate(probe);
  } finally {
    await browser.close();
  }
}

(async () => {
  const rounds = Number(process.argv[2] || 8);
  fs.copyFileSync(path.join(DIST, 'fonts', 'dejavu-sans-bold.woff2'),
                  path.join(BARE, 'dejavu-sans-bold.woff2'));
  const app = await serve(DIST, 0);
  const bare = await serve(BARE, 0);
  const appUrl = 'http://127.0.0.1:' + app.address().port + '/';
  const bareUrl = 'http://127.0.0.1:' + bare.address().port + '/';
  const times = { app: [], bare: [] };
  try {
    for (let i = 0; i < rounds; i++) {
      times.bare.push(await measure(bareUrl, () => window.firstFrame));
      times.app.push(await measure(appUrl, () => window.VantorPage && VantorPage.firstFrame));
    }
  } finally {
    for (const s of [app, bare]) {
      s.closeAllConnections();
      s.close();
    }
    fs.rmSync(path.join(BARE, 'dejavu-sans-bold.woff2'), { force: true });
  }
  const a = median(times.app);
  const b = median(times.bare);
  console.log('first frame after navigation, ms (median of ' + rounds + ', alternating):');
  console.log('  bare page (one font, one canvas text): ' + b.toFixed(1) +
              '   runs: ' + times.bare.map((t) => t.toFixed(0)).join(' '));
  console.log('  the app (main menu, all images):       ' + a.toFixed(1) +
              '   runs: ' + times.app.map((t) => t.toFixed(0)).join(' '));
  console.log('  ratio: ' + (a / b).toFixed(2) + (a / b <= 2 ? ' (within 2x)' : ' (OVER 2x)'));
})();
