// A new build reaching an installed app from hosts that let the browser cache files: one that
// sends max-age=3600, one that sends file times only (the browser then caches by the file's
// age) where the changed script kept its old file time, and one that judges every file by its
// time as nginx does (an ETag of time and size, 304 to an If-Modified-Since of the file's time)
// after a deploy that kept every file's time, the worker's script too. Three starts of the app in one profile:
// the first on build A; the second, after build B replaced A on the host, still runs A whole
// while B installs; the third, offline, runs B whole, every file of B's, the data folder as it
// was. An update whose files on the host are not all of it (a deploy half done) never installs:
// the third start runs the old build whole. And the app framed by another site refuses to run.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

const DAY = 86400;

// The worker's build and file list: VERSION and FILES (path -> integrity) as written in sw.js.
function workerOf(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return { text, version: /const VERSION = '([^']+)'/.exec(text)[1],
           files: JSON.parse(/const FILES = (\{.*\});/.exec(text)[1]) };
}

const integrity = (body) => 'sha256-' + crypto.createHash('sha256').update(body).digest('base64');

// Copies the built site into `dir` as build "A" (no precompressed copies: the host here sends
// files as they are), every file `age` seconds old.
function buildA(dir, age) {
  fs.cpSync(DIST, dir, { recursive: true, filter: (f) => !/\.(br|gz)$/.test(f) });
  const then = Date.now() / 1000 - age;
  for (const rel of Object.keys(workerOf(dir).files).concat(['sw.js', 'index.html'])) {
    fs.utimesSync(path.join(dir, rel === './' ? 'index.html' : rel), then, then);
  }
}

// Makes the site in `dir` build "B": another script and another wasm (a custom section more),
// the asset table's hash and the worker's list to match (the worker's script keeps its size, as
// a new build's does); the changed files get the present time, except those in `keepTime`; with
// `halfDone` the wasm on the host stays A's.
function toBuildB(dir, keepTime, halfDone) {
  const worker = workerOf(dir);
  const version = (worker.version[0] === 'b' ? 'c' : 'b') + worker.version.slice(1);
  const edit = (rel, change) => {
    const file = path.join(dir, rel);
    const { atime, mtime } = fs.statSync(file);
    fs.writeFileSync(file, change(fs.readFileSync(file)));
    if (keepTime.includes(rel)) fs.utimesSync(file, atime, mtime);
  };
  edit('vantor.js', (b) => Buffer.concat([b, Buffer.from('\n// build B\n')]));
  const name = Buffer.from('vantor-build-b');
  const wasmA = fs.readFileSync(path.join(dir, 'vantor.wasm'));
  edit('vantor.wasm', (b) => Buffer.concat([b, Buffer.from([0, name.length + 1, name.length]), name]));
  edit('page/assets.js', (b) => Buffer.from(b.toString().replace(
    '"hash": "' + worker.version + '"', '"hash": "' + version + '"')));
  const files = {};
  for (const rel of Object.keys(worker.files)) {
    files[rel] = integrity(fs.readFileSync(path.join(dir, rel === './' ? 'index.html' : rel)));
  }
  edit('sw.js', (b) => Buffer.from(b.toString()
    .replace("const VERSION = '" + worker.version + "'", "const VERSION = '" + version + "'")
    .replace(/const FILES = \{.*\};/, () => 'const FILES = ' + JSON.stringify(files) + ';')));
  if (halfDone) fs.writeFileSync(path.join(dir, 'vantor.wasm'), wasmA);
  return { version, files };
}

// What the page runs and what its offline copy holds: the build's hash, the caches, and each
// cached file's integrity.
function seenByPage(page) {
  return page.evaluate(async () => {
    const caches_ = await caches.keys();
    const files = {};
    for (const name of caches_) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) {
        const body = await (await cache.match(request)).arrayBuffer();
        const sha = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
        files[new URL(request.url).pathname.replace(/^\/(.+)/, '$1').replace(/^\/$/, './')] =
          'sha256-' + btoa(String.fromCharCode(...sha));
      }
    }
    let save = null;
    try {
      save = FS.readFile('/data/savedata.ini', { encoding: 'utf8' });
    } catch (e) { /* none */ }
    return { hash: VantorPage.assets.hash, caches: caches_, files, save };
  });
}

for (const [what, options, keepTime, halfDone] of [
  ['a host that sends max-age=3600', { cacheControl: 'max-age=3600' }, [], false],
  ['a host that sends file times, the changed script with its old one',
   { cacheControl: null, lastModified: true }, ['vantor.js'], false],
  ['a host that answers by file time, after a deploy that kept every file\'s time',
   { cacheControl: null, byFileTime: true }, ['vantor.js', 'vantor.wasm', 'page/assets.js', 'sw.js'],
   false],
  ['a host whose deploy is half done (the old wasm still there)', {}, [], true],
]) {
  describe('an update from ' + what, () => {
    let browser;
    let server;
    let dir;
    let origin;

    before(async () => {
      dir = freshDir('site');
      buildA(dir, 10 * DAY);
      server = await serve(dir, 0, '127.0.0.1', options);
      origin = 'http://127.0.0.1:' + server.address().port + '/';
      browser = await puppeteer.launch(launchArgs(freshDir('profile')));
    });

    after(async () => {
      if (browser) await browser.close();
      if (server) {
        server.closeAllConnections();
        server.close();
      }
    });

    // One start of the app in a new tab; the tab stays open until `done` has run.
    async function start(done) {
      const page = await browser.newPage();
      await page.setViewport(PHONE);
      await page.goto(origin, { waitUntil: 'domcontentloaded' });
      await new AppPage(page).ready();
      try {
        return await done(page);
      } finally {
        await page.close();
      }
    }

    const which = halfDone ? 'the old build whole: the update never installs'
      : 'the new build whole, offline, at the third start';
    it('runs ' + which + ', the data kept', async () => {
      const a = workerOf(dir);
      await start(async (page) => {
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
        await page.evaluate(() => {
          FS.writeFile('/data/savedata.ini', '[save1]\nDay=7\n');
          VantorPage.syncData();
        });
        await new AppPage(page).synced();
      });
      const b = toBuildB(dir, keepTime, halfDone);
      const second = await start(async (page) => {
        // The new build installs (or fails to) while this start runs on the old one: found by
        // the page as it registers its worker, or by the browser's own check.
        await page.evaluate(async () => {
          await VantorPage.workerRegistered;
          const r = await navigator.serviceWorker.getRegistration();
          await r.update().catch(() => {});
        });
        await page.waitForFunction(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return r && !r.installing;
        }, { timeout: 30000 });
        return seenByPage(page);
      });
      assert.strictEqual(second.hash, a.version, 'the second start runs the old build');
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      server = null;
      const third = await start(seenByPage);
      const want = halfDone ? a : b;
      assert.deepStrictEqual({ hash: third.hash, caches: third.caches },
                             { hash: want.version, caches: ['vantor-' + want.version] });
      const unlike = Object.keys(want.files).filter((f) => third.files[f] !== want.files[f]);
      assert.deepStrictEqual(unlike, [], 'files of another build in the offline copy');
      assert.match(third.save || '', /^Day=7$/m);
    });
  });
}

describe('the app framed by another site', () => {
  let browser;
  let app;
  let framing;

  before(async () => {
    // A host that does not forbid framing; the framing page on another origin.
    app = await serve(DIST, 0, '127.0.0.1', { frameAncestors: false });
    const appUrl = 'http://127.0.0.1:' + app.address().port + '/';
    framing = http.createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><iframe src="' + appUrl + '" width="390" height="700"></iframe>');
    });
    await new Promise((resolve) => framing.listen(0, '127.0.0.1', resolve));
    browser = await puppeteer.launch(launchArgs(freshDir('profile')));
  });

  after(async () => {
    if (browser) await browser.close();
    for (const s of [app, framing]) {
      s.closeAllConnections();
      s.close();
    }
  });

  it('says so in one line with a link that opens it on its own, and runs nothing', async () => {
    const page = await browser.newPage();
    await page.goto('http://localhost:' + framing.address().port + '/', { waitUntil: 'load' });
    const frame = page.frames().find((f) => f.url().includes('127.0.0.1'));
    // The wasm has loaded and called the page to start by now.
    await frame.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
    const seen = await frame.evaluate(() => {
      const note = document.getElementById('framed');
      const link = note.querySelector('a');
      return { shown: !note.hidden, href: link.href, target: link.target, rel: link.rel,
               refused: VantorPage.refused, started: VantorPage.started === true,
               painted: VantorPage.paintCount || 0, canvas: getComputedStyle(document.getElementById('screen')).display };
    });
    assert.deepStrictEqual(seen, {
      shown: true, href: 'http://127.0.0.1:' + app.address().port + '/', target: '_blank',
      rel: 'noopener', refused: 'framed', started: false, painted: 0, canvas: 'none',
    });
  });
});
