// The wasm's later part (vantor.late.wasm, loaded after the first frame): the app's own screens
// never need it, and what does need it (the data dialog) waits for it, and says so when it cannot
// be had rather than doing nothing.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

describe('the wasm\'s later part', () => {
  it('is needed by no screen; the data dialog opens once it is in, or says why not', async () => {
    const server = await serve(DIST, 0);
    const browser = await puppeteer.launch(launchArgs(freshDir('late-part')));
    try {
      const page = await browser.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      await page.setViewport(PHONE);
      await page.setRequestInterception(true);
      const held = [];
      let holding = true;
      page.on('request', (r) => {
        if (holding && r.url().endsWith('/vantor.late.wasm')) held.push(r);
        else r.continue();
      });
      await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
      const app = new AppPage(page);
      await app.ready();
      await app.closeInterstitial();

      // A whole first training day, every screen of it, while the later part is held back.
      await app.placeByFitnessTest(25);
      await app.press(320, 750);  // Start Today: set 1
      await app.press(320, 750);  // Tutorial
      await app.press(320, 850);  // Done: back to set 1
      for (let i = 0; i < 5; i++) await app.press(320, 850);  // sets and rests
      await app.press(320, 750);  // Just Right
      await app.press(320, 850);  // Continue: the record
      assert.match(await app.saveFile(), /^Day=1$/m);
      assert.ok((await app.texts()).some((t) => /Record/i.test(t)), (await app.texts()).join(' | '));

      // The data dialog asked for meanwhile waits for the part. Where the host answers with
      // another build's part (updated since the page loaded) it is refused, never run against
      // this build, and the person is told; the next press asks again and opens the dialog.
      assert.strictEqual(held.length, 1, 'the later part was asked for once, after the 1st frame');
      await app.tapElement('#your-data');
      await app.waitFrames(10);
      assert.strictEqual(await page.$eval('#data-dialog', (d) => d.open), false);
      holding = false;
      await held[0].respond({ status: 200, contentType: 'application/wasm',
                              body: Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]) });
      await app.dialogOpen('message-dialog');
      assert.match(await page.$eval('#message-text', (p) => p.textContent),
                   new RegExp('^This could not be opened: part of the app did not load \\(.+\\)\\. ' +
                              'Try again in a moment, or reload the page once online\\.$'));
      await page.click('#message-ok');
      await app.tapElement('#your-data');
      await app.dialogOpen('data-dialog');
      assert.match(await page.$eval('#data-summary', (p) => p.textContent), /1 training day/);
      assert.deepStrictEqual(problems, []);
    } finally {
      await browser.close();
      server.closeAllConnections();
      server.close();
    }
  });
});
