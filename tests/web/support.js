// Shared by the web checks: where the two builds are, running a vantor-sim of either, reading a
// data folder whole, and the seeded generator the random walks are made from.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');
const NATIVE = path.resolve(process.env.VANTOR_NATIVE_BUILD || path.join(ROOT, 'build', 'release'));
const WEB = path.resolve(process.env.VANTOR_WEB_BUILD || path.join(ROOT, 'build', 'web'));
const NODE_FLAGS = ['--no-experimental-fetch'];

// A new empty folder in the temporary folder. Every one made is removed when this process ends,
// so that a run leaves nothing behind (the browsers' profiles among them).
const madeDirs = [];
process.on('exit', () => {
  for (const dir of madeDirs) {
    try {
      fs.rmSync(dir, { recursive: true, force: true });
    } catch (e) { /* a browser still writing in it: left for the system's own clean-up */ }
  }
});
function freshDir(tag) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-web-' + tag + '-'));
  madeDirs.push(dir);
  return dir;
}

// Runs a program with `input` on its standard input; its status and what it wrote. Output goes
// to files, not pipes: a wasm program under node writes with blocking calls, and a full pipe
// would make it lose bytes.
function run(command, args, input, env) {
  const dir = freshDir('run');
  const out = fs.openSync(path.join(dir, 'out'), 'w');
  const err = fs.openSync(path.join(dir, 'err'), 'w');
  const r = spawnSync(command, args, { input: input || '', stdio: ['pipe', out, err],
                                       env: env || process.env });
  fs.closeSync(out);
  fs.closeSync(err);
  const result = {
    status: r.status,
    stdout: fs.readFileSync(path.join(dir, 'out')),
    stderr: fs.readFileSync(path.join(dir, 'err')).toString(),
  };
  fs.rmSync(dir, { recursive: true, force: true });
  if (r.error) throw r.error;
  return result;
}

// Runs vantor-sim of one build (`native` or `wasm`) on `script`; its status, output and errors.
function runSim(build, script, args) {
  const r = build === 'wasm'
    ? run(process.execPath, [...NODE_FLAGS, path.join(WEB, 'vantor-sim.js'), ...args], script)
    : run(path.join(NATIVE, 'vantor-sim'), args, script);
  return { status: r.status, stdout: r.stdout.toString('latin1'), stderr: r.stderr };
}

// Every file below `dir`: relative name -> bytes (as latin1 text, so any byte compares).
function readFolder(dir) {
  const out = {};
  const walk = (sub) => {
    for (const entry of fs.readdirSync(path.join(dir, sub), { withFileTypes: true })) {
      const rel = path.join(sub, entry.name);
      if (entry.isDirectory()) walk(rel);
      else out[rel] = fs.readFileSync(path.join(dir, rel)).toString('latin1');
    }
  };
  walk('');
  return out;
}

// A small seeded generator (mulberry32): the same seed makes the same walk on every machine.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

module.exports = { ROOT, NATIVE, WEB, NODE_FLAGS, freshDir, run, runSim, readFolder, generator };

// [SECTION] The browser

const DIST = path.join(WEB, 'dist');
const CHROMIUM = process.env.VANTOR_CHROMIUM || '/usr/bin/chromium';

// Debian's chromium, headless; as root it cannot use its sandbox.
function launchArgs(profile) {
  const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu',
                '--disable-features=Translate,MediaRouter', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return { executablePath: CHROMIUM, headless: true, userDataDir: profile, args };
}

// A phone: 390 x 844 CSS pixels at 3 device pixels each, with touch.
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Steers the app in one page: taps in screen units, frames, the save file, what was painted.
class AppPage {
  constructor(page) {
    this.page = page;
  }

  // Waits for the app's first screen to be painted and armed (its first 15 frames are deaf), and
  // for the page's own parts (its Your data and progress buttons, set up after the first frame).
  async ready() {
    // Module's exports exist before the wasm is instantiated and throw until then; a throw would
    // end the polling, so the page's own flag is asked first.
    await this.page.waitForFunction(() => {
      try {
        return window.VantorPage && VantorPage.started && Module._vantor_web_frames_run() > 20 &&
               VantorPage.paintCount > 0 && VantorPage.partsReady === true;
      } catch (e) {
        return false;
      }
    }, { timeout: 30000 });
  }

  frames() {
    return this.page.evaluate(() => Module._vantor_web_frames_run());
  }

  // Waits until `n` more frames have run.
  async waitFrames(n) {
    const target = (await this.frames()) + n;
    await this.page.waitForFunction((t) => Module._vantor_web_frames_run() >= t, { timeout: 20000 },
                                    target);
  }

  // A finger tap at (x, y) in screen units.
  async tap(x, y) {
    const place = await this.page.evaluate(() => VantorPage.place);
    const scrolled = await this.page.evaluate(() => window.scrollY);
    await this.page.touchscreen.tap(place.left + x * place.scale,
                                    place.top + y * place.scale - scrolled);
  }

  // A finger tap on the middle of the page's element `selector` (a click would leave the mouse
  // pointer hovering there, which a phone has not).
  async tapElement(selector) {
    const box = await (await this.page.$(selector)).boundingBox();
    await this.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }

  // From the main menu of a first start: Training opens the fitness test, `repetitions` typed
  // and Enter place the person, and the training overview that follows has armed.
  async placeByFitnessTest(repetitions) {
    await this.tap(320, 640);  // Training: the fitness test
    await this.dialogOpen('number-dialog');
    await this.page.keyboard.type(String(repetitions));
    await this.page.keyboard.press('Enter');
    await this.page.waitForFunction(() => !document.getElementById('number-dialog').open);
    await this.waitFrames(20);
  }

  // Taps and waits for the screen the tap opens to be armed (20 frames).
  async press(x, y) {
    await this.tap(x, y);
    await this.waitFrames(20);
  }

  texts() {
    return this.page.evaluate(() => VantorPage.lastPaint.filter((c) => c[0] === 'text')
      .map((c) => c[6]));
  }

  images() {
    return this.page.evaluate(() => VantorPage.lastPaint.filter((c) => c[0] === 'image')
      .map((c) => c[1]));
  }

  saveFile() {
    return this.page.evaluate(() => {
      try {
        return FS.readFile('/data/savedata.ini', { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    });
  }

  // Waits until the data folder's last change is in IndexedDB.
  async synced() {
    await this.page.evaluate(() => new Promise((resolve) => {
      const done = () => (VantorPage.syncPending ? setTimeout(done, 20) : resolve());
      done();
    }));
  }

  async dialogOpen(id) {
    await this.page.waitForFunction((d) => document.getElementById(d).open, { timeout: 20000 }, id);
  }

  // Closes the house interstitial, which every start shows once, as soon as its picture is in.
  async closeInterstitial() {
    await this.dialogOpen('interstitial');
    await this.page.click('#interstitial-close');
    await this.page.waitForFunction(() => !document.getElementById('interstitial').open);
  }
}

// What IndexedDB holds of the data folder, read by a page of the same origin that does not
// start the app: file name -> text.
async function storedFiles(page, origin) {
  await page.goto(origin + '/manifest.webmanifest');
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onupgradeneeded = () => {};
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        resolve({});
        return;
      }
      const out = {};
      const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) {
          resolve(out);
          return;
        }
        if (c.value && c.value.contents) out[c.key] = new TextDecoder().decode(c.value.contents);
        c.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  }));
}

module.exports.DIST = DIST;
module.exports.launchArgs = launchArgs;
module.exports.PHONE = PHONE;
module.exports.AppPage = AppPage;
module.exports.storedFiles = storedFiles;
