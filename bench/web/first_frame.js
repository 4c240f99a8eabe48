#!/usr/bin/env node
// First frame on a first visit in headless chromium, both pages served by web/serve.js (the
// app's files compressed as a host should send them): the app (its main menu painted with every
// image and both fonts) against a floor page of one HTML file, one web font and one canvas text
// with the app's viewport and canvas (bench/web/bare). Two conditions, each page in a fresh
// profile (nothing cached), floor and app alternating round by round:
//   - plain: the machine as it is;
//   - slow phone: 4x CPU throttling and slow 4G (150 ms round trip, 1.6 Mbit/s down).
// The app's first frame on screen is its first picture where the page painted it before the
// wasm was ready (the app's first frame as the build recorded it), else the app's own first
// frame; the app's own is printed too (from then on it answers presses).
// Prints medians with the spread (lowest – highest), the ratios (the first picture's goal: within
// 2x; the app's own first frame's: within 3.0x), where the app's time goes (its marks), every
// file the app's own first frame waited for, and the bytes of the first visit on the wire,
// compressed (what the server sent until the offline copy is installed; goal: within 250 KB).
//   usage: first_frame.js [ROUNDS]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { DIST, BARE, serve, puppeteer, launchArgs, freshDir, PHONE, median } = require('./common');

const SLOW = {
  cpu: 4,
  network: { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 },
};
const MARKS = ['vantor-page', 'vantor-first-picture', 'vantor-wasm', 'vantor-boot', 'vantor-data',
               'vantor-start', 'vantor-first-paint', 'vantor-first-frame'];

async function measure(url, probe, slow, wantMarks) {
  const browser = await puppeteer.launch(launchArgs(freshDir('ff')));
  try {
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    if (slow) {
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: slow.cpu });
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', slow.network);
    }
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(probe, { timeout: 60000, polling: 50 });
    const at = await page.evaluate(probe);
    const picture = wantMarks ? await page.evaluate(() => VantorPage.firstPicture) : undefined;
    const marks = wantMarks ? await page.evaluate(() => Object.fromEntries(
      performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]))) : {};
    // Each file fetched before the app's own first frame: its bytes as sent (compressed, headers
    // left out) and when its last byte came, from navigation.
    const files = wantMarks ? await page.evaluate((before) => [
      { name: 'index.html', sent: performance.getEntriesByType('navigation')[0].encodedBodySize,
        start: 0, end: performance.getEntriesByType('navigation')[0].responseEnd },
      ...performance.getEntriesByType('resource').filter((r) => r.startTime < before).map((r) => ({
        name: new URL(r.name).pathname.slice(1), sent: r.encodedBodySize, start: r.startTime,
        end: r.responseEnd })),
    ], at) : [];
    if (wantMarks) {
      // The rest of a first visit: the offline copy, fetched after the first frame.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                 { timeout: 120000, polling: 200 });
    }
    return { at, picture, marks, files };
  } finally {
    await browser.close();
  }
}

const fmt = (xs) => median(xs).toFixed(0) + ' ms (' + Math.min(...xs).toFixed(0) + ' – ' +
  Math.max(...xs).toFixed(0) + ')';

(async () => {
  const rounds = Number(process.argv[2] || 8);
  const floorDir = freshDir('floor');
  fs.copyFileSync(path.join(BARE, 'index.html'), path.join(floorDir, 'index.html'));
  fs.copyFileSync(path.join(DIST, 'fonts', 'dejavu-sans-bold.woff2'),
                  path.join(floorDir, 'dejavu-sans-bold.woff2'));
  const html = fs.readFileSync(path.join(floorDir, 'index.html'));
  fs.writeFileSync(path.join(floorDir, 'index.html.br'), zlib.brotliCompressSync(html));
  fs.writeFileSync(path.join(floorDir, 'index.html.gz'), zlib.gzipSync(html, { level: 9 }));
  const sent = { app: [], floor: [] };
  const app = await serve(DIST, 0, '127.0.0.1', { requests: sent.app });
  const floor = await serve(floorDir, 0, '127.0.0.1', { requests: sent.floor });
  const appUrl = 'http://127.0.0.1:' + app.address().port + '/';
  const floorUrl = 'http://127.0.0.1:' + floor.address().port + '/';
  const results = {};
  const bytes = { app: [], floor: [] };
  try {
    for (const [condition, slow] of [['plain', null], ['slow phone', SLOW]]) {
      const r = results[condition] = { floor: [], app: [], own: [], marks: [], files: [] };
      for (let i = 0; i < rounds; i++) {
        sent.floor.length = 0;
        r.floor.push((await measure(floorUrl, () => window.firstFrame, slow, false)).at);
        bytes.floor.push(sent.floor.reduce((n, x) => n + x.bytes, 0));
        sent.app.length = 0;
        const m = await measure(appUrl, () => window.VantorPage && VantorPage.firstFrame, slow, true);
        r.app.push(Math.min(m.at, m.picture || Infinity));
        r.own.push(m.at);
        r.marks.push(m.marks);
        r.files.push(m.files);
        bytes.app.push(sent.app.reduce((n, x) => n + x.bytes, 0));
      }
    }
  } finally {
    for (const s of [app, floor]) {
      s.closeAllConnections();
      s.close();
    }
  }
  console.log('first frame on a first visit, median (lowest – highest) of ' + rounds +
              ' rounds, floor and app alternating:');
  for (const [condition, r] of Object.entries(results)) {
    const ratio = median(r.app) / median(r.floor);
    console.log('  ' + condition + ':');
    console.log('    floor (one HTML, one font, one canvas text): ' + fmt(r.floor));
    console.log('    the app (main menu, every image):            ' + fmt(r.app));
    console.log('    the app\'s own first frame (presses answered): ' + fmt(r.own));
    console.log('    ratio: ' + ratio.toFixed(2) + (ratio <= 2 ? ' (within 2x)' : ' (OVER 2x)'));
    const own = median(r.own) / median(r.floor);
    console.log('    the app\'s own first frame\'s ratio: ' + own.toFixed(2) +
                (own <= 3 ? ' (within 3.0x)' : ' (OVER 3.0x)'));
    console.log('    the app\'s marks (median ms from navigation): ' + MARKS.map((k) =>
      k.replace('vantor-', '') + ' ' + median(r.marks.map((m) => m[k] || NaN)).toFixed(0)).join(', '));
    // What the app's own first frame waited for: every file asked for before it, in the order
    // its last byte came (medians over the rounds).
    const byName = new Map();
    for (const round of r.files) {
      for (const f of round) {
        if (!byName.has(f.name)) byName.set(f.name, []);
        byName.get(f.name).push(f);
      }
    }
    const rows = [...byName].map(([name, fs]) => ({
      name, sent: median(fs.map((f) => f.sent)), start: median(fs.map((f) => f.start)),
      end: median(fs.map((f) => f.end)), rounds: fs.length,
    })).sort((a, b) => a.end - b.end);
    const total = rows.filter((f) => f.rounds * 2 > r.files.length).reduce((n, f) => n + f.sent, 0);
    console.log('    files before the app\'s own first frame (sent bytes, asked at – last byte at, ms): ' +
                (total / 1024).toFixed(1) + ' KB');
    for (const f of rows) {
      console.log('      ' + f.name.padEnd(34) + String(f.sent).padStart(8) + ' B  ' +
                  f.start.toFixed(0).padStart(5) + ' – ' + f.end.toFixed(0).padStart(5) +
                  (f.rounds < r.files.length ? '  (' + f.rounds + ' of ' + r.files.length + ' rounds)' : ''));
    }
  }
  const kb = (n) => (n / 1024).toFixed(1) + ' KB';
  const appBytes = median(bytes.app);
  console.log('bytes of a first visit (bodies as sent, compressed; median): floor ' +
              kb(median(bytes.floor)) + ', app ' + kb(appBytes) +
              (appBytes <= 250 * 1024 ? ' (within 250 KB)' : ' (OVER 250 KB)'));
})();
