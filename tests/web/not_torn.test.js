// A killed browser never leaves a torn save file. The app saves on every press of the settings
// screen's level and difficulty buttons; the page is made to press them many times a second and
// the whole browser is killed (SIGKILL, its process group) at a moment drawn from a seeded
// sequence. What IndexedDB then holds of the data folder must be a whole save file the app wrote:
// well formed, and the same as the first one but for its progress code.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, generator, launchArgs, PHONE, AppPage, storedFiles } = require('./support');

const KILLS = Number(process.env.VANTOR_KILLS || 30);
const SAVE = '/data/savedata.ini';

// Every valid progress code: level 1-8, day 1-3, difficulty 1-3.
const CODES = new Set();
for (let l = 1; l <= 8; l++) for (let d = 1; d <= 3; d++) for (let k = 1; k <= 3; k++) CODES.add(l * 100 + d * 10 + k);

function withoutCode(text) {
  return text.replace(/^Progress=\d+$/m, 'Progress=?');
}

function killGroup(browser) {
  const pid = browser.process().pid;
  try {
    process.kill(-pid, 'SIGKILL');
  } catch (e) {
    process.kill(pid, 'SIGKILL');
  }
  return new Promise((resolve) => {
    const proc = browser.process();
    if (proc.exitCode !== null || proc.signalCode !== null) resolve();
    else proc.once('exit', () => resolve());
  });
}

test('the save file read back after a kill is always a whole one', { timeout: 600000 }, async () => {
  const server = await serve(DIST, 0);
  const origin = 'http://127.0.0.1:' + server.address().port;
  const profile = freshDir('torn');
  const g = generator(20260305);
  let baseline = null;
  const seen = new Set();
  try {
    for (let kill = 0; kill <= KILLS; kill++) {
      const browser = await puppeteer.launch({ ...launchArgs(profile), handleSIGINT: false });
      const page = await browser.newPage();
      await page.setViewport(PHONE);
      if (kill > 0) {
        const stored = await storedFiles(page, origin);
        const text = stored[SAVE];
        assert.ok(text !== undefined, `kill ${kill}: a save file is stored`);
        assert.match(text, /^(\[[A-Za-z0-9]+\]\n|[A-Za-z0-9]+=[^\n]*\n)+$/, `kill ${kill}: whole lines`);
        const code = Number(/^Progress=(\d+)$/m.exec(text)[1]);
        assert.ok(CODES.has(code), `kill ${kill}: a valid progress code, not ${code}`);
        assert.strictEqual(withoutCode(text), baseline, `kill ${kill}: the rest of the file as written`);
        seen.add(code);
      }
      if (kill === KILLS) {
        await browser.close();
        break;
      }
      await page.goto(origin + '/', { waitUntil: 'load' });
      const app = new AppPage(page);
      await app.ready();
      await app.closeInterstitial();
      await app.press(320, 857);  // Settings
      await page.evaluate(() => {
        // Level and difficulty buttons in turn, one press every other frame.
        const spots = [[90, 600], [500, 430], [224, 600], [140, 430], [358, 600], [320, 430],
                       [490, 600], [556, 600], [157, 600], [291, 600], [424, 600]];
        let i = 0;
        setInterval(() => {
          const [x, y] = spots[i++ % spots.length];
          Module._vantor_web_press(x, y);
        }, 66);
      });
      if (baseline === null) {
        await page.waitForFunction(() => VantorPage.syncs > 0 && !VantorPage.syncPending);
        baseline = withoutCode(await page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), SAVE));
      }
      await new Promise((resolve) => setTimeout(resolve, 150 + g.int(0, 900)));
      assert.ok(await page.evaluate(() => VantorPage.syncs) > 0, 'saves were being written back');
      await killGroup(browser);
    }
  } finally {
    server.closeAllConnections();
    server.close();
  }
  assert.ok(seen.size > 1, 'the kills fell at different states: ' + [...seen].join(' '));
});
