// The picture on the canvas is always the app's frame: read back, point by point, in the same
// task as whatever cleared it (a resize, a new device pixel ratio, a lost and restored context),
// it is what the app paints at its next frame, never the blank canvas; and the canvas's backing
// store matches the viewport's device pixels.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

describe('the picture in a browser', () => {
  let server;
  let browser;
  let page;
  let app;

  before(async () => {
    server = await serve(DIST, 0);
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    page = await browser.newPage();
    // Chromium's emulation changes the pixel ratio without the media-query change a real screen
    // change brings; the check sends that event to the page's resolution queries itself.
    await page.evaluateOnNewDocument(() => {
      const matchMedia = window.matchMedia.bind(window);
      window.resolutionQueries = [];
      window.matchMedia = (query) => {
        const list = matchMedia(query);
        if (/resolution/.test(query)) window.resolutionQueries.push(list);
        return list;
      };
    });
    await page.setViewport(PHONE);
    await page.goto('http://127.0.0.1:' + server.address().port + '/', { waitUntil: 'load' });
    app = new AppPage(page);
    await app.ready();
    // What the canvas shows now: its size against the viewport's, and the colours at a grid of
    // 11 x 11 points.
    await page.evaluate(() => {
      window.sampleCanvas = () => {
        const canvas = document.getElementById('screen');
        const ctx = canvas.getContext('2d');
        const points = [];
        for (let i = 0; i <= 10; i++) {
          for (let j = 0; j <= 10; j++) {
            const x = Math.min(canvas.width - 1, Math.floor(canvas.width * i / 10));
            const y = Math.min(canvas.height - 1, Math.floor(canvas.height * j / 10));
            points.push(ctx.getImageData(x, y, 1, 1).data.slice(0, 3).join(','));
          }
        }
        const dpr = window.devicePixelRatio;
        return { points, width: canvas.width === Math.round(document.documentElement.clientWidth * dpr),
                 height: canvas.height === Math.round(window.innerHeight * dpr) };
      };
      window.samples = [];
      window.addEventListener('resize', () => window.samples.push(window.sampleCanvas()));
    });
  });

  after(async () => {
    if (browser) await browser.close();
    server.closeAllConnections();
    server.close();
  });

  // The canvas now, and once the app has painted its own frame on it: the same picture, and a
  // backing store of the viewport's size.
  async function sameAsTheAppsFrame(seen, what) {
    await app.waitFrames(5);
    const later = await page.evaluate(() => window.sampleCanvas());
    assert.ok(later.width && later.height, what + ': backing store of the viewport');
    assert.deepStrictEqual(seen, later, what);
    assert.ok(new Set(later.points).size > 3, what + ': a picture');
  }

  it('is repainted in the resize itself, at every new size', async () => {
    for (const [width, height] of [[500, 900], [1280, 800], [390, 844]]) {
      await page.evaluate(() => { window.samples = []; });
      await page.setViewport({ ...PHONE, width, height });
      await page.waitForFunction(() => window.samples.length > 0, { timeout: 10000 });
      const [first] = await page.evaluate(() => window.samples);
      await sameAsTheAppsFrame(first, `${width}x${height}`);
    }
  });

  it('follows a change of device pixel ratio alone', async () => {
    for (const deviceScaleFactor of [2, 1.5, 3]) {
      await page.setViewport({ ...PHONE, deviceScaleFactor });
      await page.waitForFunction((k) => window.devicePixelRatio === k, {}, deviceScaleFactor);
      const seen = await page.evaluate(() => {
        for (const list of window.resolutionQueries.splice(0)) list.dispatchEvent(new Event('change'));
        return window.sampleCanvas();
      });
      await sameAsTheAppsFrame(seen, 'at ' + deviceScaleFactor + ' device pixels');
    }
  });

  it('is painted again when a lost context is restored', async () => {
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new Event('contextlost', { cancelable: true }));
      // A restored context comes back blank.
      const ctx = canvas.getContext('2d');
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = '#000000';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      canvas.dispatchEvent(new Event('contextrestored'));
      return window.sampleCanvas();
    });
    await sameAsTheAppsFrame(seen, 'restored');
  });
});
