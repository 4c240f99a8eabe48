// The page of Vantor Chest Workout, started: loaded as a module before vantor.js, it publishes
// the object the C++ backend calls (window.VantorPage), begins the work the first screen needs
// while vantor.wasm is on its way, and, once the wasm boots, takes the single-instance lock,
// loads the data folder, waits for the fonts and starts the app and its beat.
import * as layout from './layout.js';
import { FONTS, assets, fontOf, imageFile } from './assets.js';
import { $, CONTINUES, app, mark, page, repaint } from './state.js';
import * as painting from './painting.js';
import * as overlays from './overlays.js';
import * as services from './services.js';
import { click, unlockAudio } from './sound.js';
import { loadFolder, readEarly, syncData, whenTakenOver } from './persist.js';
import { runAlone } from './single.js';
import { beatIdle, startBeat, wake, wakeSoon } from './beat.js';
import { registerWorker, takeWaitingVersion } from './offline.js';
import * as access from './access.js';
import { prepareTones, restCue, restCuesOn, setRestCues } from './cues.js';
import { firstPartRunning, lateSettled, whenLate, withPlaceholders } from './late.js';

mark('vantor-page');

// The page's later parts (web/page/later.js: the Your data dialog, the progress view, the sync,
// the reminders), imported once the first frame is drawn; `laterParts` is the module once in.
let laterParts = null;
let laterAsked = null;
const later = () => laterAsked || (laterAsked = import('./later.js').then((m) => {
  laterParts = m;
  return m;
}));
// A call into the later parts: its answer once they are in.
const viaLater = (name) => (...args) => later().then((m) => m[name](...args));
// The module's settings, read by vantor.js when it runs: a mark when the wasm is ready, and the
// wasm from the page's first moment: index.html's first script (vantor-early) starts fetching
// and compiling it as it streams in, while the page's scripts are still on their way.
window.Module = window.Module || {};
window.Module.preRun = [() => mark('vantor-wasm')];
// The wasm is the first of its two parts; the later one (late.js) comes after the first frame.
window.Module.instantiateWasm = (imports, receive) => {
  const compile = () => fetch('vantor.wasm', { credentials: 'same-origin' })
    .then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
  (window.vantorWasm || Promise.reject(new Error('no early compile'))).catch(compile)
    .then((module) => WebAssembly.instantiate(module, withPlaceholders(imports))
      .then((instance) => {
        firstPartRunning(instance.exports);
        receive(instance, module);
      }))
    .catch((e) => services.log('the app could not be loaded: ' + e));
  return {};
};

// The bridge (platform/web/web_library.js) and what the browser checks read.
Object.assign(page, {
  layout: layout.layout, pressPoint: layout.pressPoint, lineMetrics: layout.lineMetrics,
  splitLines: layout.splitLines, baselines: layout.baselines, SCREEN_W: layout.SCREEN_W,
  SCREEN_H: layout.SCREEN_H, imageFile, wholeNumber: access.wholeNumber,
  localNow: services.localNow,
  assets,  // for the browser checks: read, never changed
  log: services.log,
  boot,
  syncData,
  beatIdle,
  wakeSoon,
  describe: access.describe,
  wake,
  paintBegin: painting.paintBegin,
  paintText: painting.paintText,
  paintImage: painting.paintImage,
  upcomingImage: (name, frame) => painting.image(name, frame, true),
  paintEnd: painting.paintEnd,
  preloadImage: painting.image,
  click,
  overlaysWaiting: overlays.overlaysWaiting,
  askInteger: overlays.askInteger,
  messageBox: overlays.messageBox,
  consent: overlays.consent,
  showInterstitial: overlays.showInterstitial,
  interstitialPicture: overlays.interstitialPicture,
  showBanner: overlays.showBanner,
  openUrl: services.openUrl,
  keepAwake: services.keepAwake,
  askNotificationPermission: services.askNotificationPermission,
  notify: services.notify,
  notice: services.notice,
  canShare: services.canShare,
  share: services.share,
  sharePage: services.sharePage,
  addDataSection: viaLater('addDataSection'),
  setUpSync: viaLater('setUpSync'), syncNow: viaLater('syncNow'), stopSync: viaLater('stopSync'),
  syncState: viaLater('syncState'),
  restCue, restCuesOn, setRestCues,
});
window.VantorPage = page;

// [SECTION] Framed by another site: the app does not run there (its data, its presses), and
// says so in one line with a link that opens it on its own. A meta element cannot carry
// frame-ancestors, and not every host sends it.
function framedByAnotherSite() {
  if (window.top === window.self) return false;
  try {
    return window.top.location.origin !== location.origin;
  } catch (e) {
    return true;  // another origin's window cannot be read
  }
}
const framed = framedByAnotherSite();
if (framed) {
  page.refused = 'framed';
  document.body.classList.add('elsewhere');
  $('framed-link').href = location.href;
  $('framed').hidden = false;
}

// [SECTION] Early work, while vantor.wasm is still on its way: a waiting new version, the first
// screen's images, the origin's IndexedDB store (its first opening is slow) and the fonts.
const versionChecked = framed ? null : takeWaitingVersion();
if (!framed) {
  if (assets.sheet) painting.loadSheet(assets.sheet);
  for (const key of assets.first || []) {
    const at = key.lastIndexOf(':');
    painting.image(key.slice(0, at), Number(key.slice(at + 1)));
  }
  readEarly();
}
// The faces the first frame draws, asked for at once (index.html preloads their file; a face is
// only made ready when something asks for it): the main menu's title is bold, and the regular
// face's bytes come after the first frame, which then paints again with it. An address that
// opens another screen first waits for both.
const opensMainMenu = !new URLSearchParams(location.search).has('start');
const loadFaces = (faces) => Promise.all(
  [...faces].map((bold) => document.fonts.load(fontOf(bold, 20)))).catch(() => {});
const firstFaces = new Set(opensMainMenu && assets.firstFrame
  ? assets.firstFrame.filter((op) => op[0] === 'text').map((op) => (FONTS[op[1]] || FONTS[3]).bold)
  : [false, true]);
const fontsReady = document.fonts && !framed ? loadFaces(firstFaces) : Promise.resolve();
if (document.fonts && !framed) {
  painting.afterFirstFrame(() => loadFaces([false, true].filter((bold) => !firstFaces.has(bold)))
    .then(repaint));
}
painting.afterFirstFrame(overlays.loadAdvertImages);
// The manifest, named once the first frame is drawn: a browser fetches the manifest's launcher
// icon (icon-192.png, 14.8 KB) as soon as the page names the manifest, and on a slow link those
// bytes would come out of the wasm's share before the first frame.
painting.afterFirstFrame(() => {
  const link = document.createElement('link');
  link.rel = 'manifest';
  link.href = 'manifest.webmanifest';
  document.head.append(link);
});
// The wasm's later part (the data dialog's, the progress view's and the sync's work), asked for
// as soon as the first frame is drawn.
painting.afterFirstFrame(() => whenLate().catch(() => {}));
// The app's first frame, as the build recorded it, painted while the wasm is still on its way:
// the main menu, which is what every start shows first (the manifest's shortcut opens another
// screen, so it waits for the app).
if (!framed && assets.firstFrame && assets.firstFrame.length && opensMainMenu) {
  fontsReady.then(() => painting.paintFirstPicture(assets.firstFrame));
}

// [SECTION] Presses before the app runs: a tap on the first picture is kept, at the point of
// the screen it was made on, and given to the app as its first input when it starts, as the
// press it was: it clicks, and the main menu, still arming, takes it as it takes any early
// press. One tap is one press: only the pointer's press is taken (the click a browser sends
// after a touch lands on the canvas, which listens to none).
const earlyPresses = [];
page.earlyPresses = earlyPresses;  // for the browser checks: read, never changed
function keepEarlyPress(e) {
  if (e.pointerType === 'mouse' && e.button !== 0) return;
  e.preventDefault();
  unlockAudio();
  prepareTones();
  // Before the first picture there is no screen to press on yet: placed when the app starts.
  earlyPresses.push(page.firstPicture ? layout.pressPoint(painting.place, e.clientX, e.clientY)
    : { clientX: e.clientX, clientY: e.clientY });
}
if (!framed) $('screen').addEventListener('pointerdown', keepEarlyPress);

// [SECTION] Start: one running copy, the data folder, the fonts, the beat

function boot(module, FS, IDBFS, dataDir) {
  if (framed) return;
  mark('vantor-boot');
  app.module = module;
  painting.initCanvas();
  access.initAccess();
  overlays.labelAdverts(assets.labels);
  resize();
  window.addEventListener('resize', resize);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', resize);
  // The page's width can change with no resize of the window (its scroll bar's room coming).
  if (window.ResizeObserver) {
    let seen = document.body.clientWidth;
    new ResizeObserver(() => {
      const now = document.body.clientWidth;
      if (now !== seen) {
        seen = now;
        resize();
      }
    }).observe(document.body);
  }
  watchPixelRatio();
  whenTakenOver(stop);
  booted({ FS, IDBFS, dataDir });
}

// A page another copy took over from (the guard's heartbeat, or the database's holder) stops.
function stop() {
  app.stopped = true;
  overlays.elsewhere(true);
}

// One running copy: the lock is asked for from the page's first moment, while the wasm is on
// its way (a browser's first answer to it takes a while: 40 ms here, 60 ms as a slow phone), and
// the app starts once it has both. A waiting page reads the folder again when its turn comes:
// the running one changed it.
let booted = () => {};
const bootedWith = new Promise((resolve) => {
  booted = resolve;
});
if (!framed) {
  versionChecked.then(() => runAlone(
    (waited) => bootedWith.then((b) => start(b.FS, b.IDBFS, b.dataDir, waited)),
    (on) => bootedWith.then(() => overlays.elsewhere(on)),
    () => bootedWith.then(stop)));
}

function start(FS, IDBFS, dataDir, waited) {
  const loaded = loadFolder(FS, IDBFS, dataDir, waited).then(() => mark('vantor-data'));
  Promise.all([loaded, fontsReady]).then(() => {
    mark('vantor-start');
    app.started = true;
    page.started = true;
    // Only a launch shows the advert: not a page the app loaded again itself, nor one that
    // waited for another copy to close.
    app.module._vantor_web_start(waited || takeContinuation() ? 0 : 1);
    // The manifest's shortcut: straight to the training overview.
    if (new URLSearchParams(location.search).get('start') === 'training') {
      app.module._vantor_web_open_training();
    }
    listen();
    for (const p of earlyPresses) {
      const at = 'clientX' in p ? layout.pressPoint(painting.place, p.clientX, p.clientY) : p;
      app.module._vantor_web_press(at.x, at.y);
    }
    // The first frame at once (with the presses kept); the page's own parts are set up after
    // it, once their module is in (`partsReady` tells the browser checks).
    painting.afterFirstFrame(() => later().then((m) => {
      m.setUpParts();
      page.partsReady = true;
    }).catch((e) => services.log('the page\'s later parts could not be loaded: ' + e)));
    startBeat();
  });
}

// Whether the page was loaded again by the app itself (continueVisit); asked once.
function takeContinuation() {
  try {
    const marked = sessionStorage.getItem(CONTINUES) !== null;
    sessionStorage.removeItem(CONTINUES);
    return marked;
  } catch (e) {
    return false;
  }
}

function listen() {
  const canvas = $('screen');
  canvas.removeEventListener('pointerdown', keepEarlyPress);
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    unlockAudio();
    prepareTones();
    const p = layout.pressPoint(painting.place, e.pageX, e.pageY);
    app.module._vantor_web_press(p.x, p.y);
    wake();
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // Hidden or closed: a save that failed gets its last try, then the folder is written back.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') {
      app.module._vantor_web_hidden();
    } else {
      wake();  // its frame catches up the frames missed while hidden
      services.keepAwakeAgain();
    }
  });
  window.addEventListener('pagehide', () => app.module._vantor_web_hidden());
}

// The viewport changed: the canvas, the overlays, and the frame painted again at once (a
// resized canvas is blank) and by the app at its next frame.
function resize() {
  access.placeAccess(painting.sizeCanvas());
  overlays.placeOverlays();
  if (laterParts) laterParts.placeButtons();
  painting.paintAgainIfCleared();
  repaint();
}

// The device pixel ratio alone can change (the window moved to another screen, the browser's
// zoom) with no resize: the canvas's backing store follows it, or the picture goes blurry. A
// media query matches the current ratio only, so each change watches for the next one.
function watchPixelRatio() {
  if (!window.matchMedia) return;
  const now = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
  now.addEventListener('change', () => {
    resize();
    watchPixelRatio();
  }, { once: true });
}

// [SECTION] Installable and offline

// The registration, for the checks: settles once the page registered its worker.
// The worker's install takes the wasm's later part and the page's later parts from the HTTP
// cache once the page has them.
page.workerRegistered = framed ? Promise.resolve(null)
  : registerWorker((fn) => painting.afterFirstFrame(
    () => Promise.all([lateSettled(), later().catch(() => {})]).then(fn)), assets.hash);
