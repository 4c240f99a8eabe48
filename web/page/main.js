// The page of Vantor Chest Workout, started: loaded as a module before vantor.js, it publishes
// the object the C++ backend calls (window.VantorPage), begins the work the first screen needs
// while vantor.wasm is on its way, and, once the wasm boots, takes the single-instance lock,
// loads the data folder, waits for the fonts and starts the app and its beat.
import * as layout from './layout.js';
import { assets, fontOf, imageFile, parseLabels } from './assets.js';
import { $, app, mark, page, repaint } from './state.js';
import * as painting from './painting.js';
import * as overlays from './overlays.js';
import * as services from './services.js';
import { click, unlockAudio } from './sound.js';
import { loadFolder, readEarly, syncData } from './storage.js';
import { beatIdle, startBeat, wake } from './beat.js';

mark('vantor-page');
// The module's settings, read by vantor.js when it runs: a mark when the wasm is ready.
window.Module = window.Module || {};
window.Module.preRun = [() => mark('vantor-wasm')];

// The bridge (platform/web/web_library.js) and what the browser checks read.
Object.assign(page, {
  layout: layout.layout, pressPoint: layout.pressPoint, lineMetrics: layout.lineMetrics,
  splitLines: layout.splitLines, baselines: layout.baselines, SCREEN_W: layout.SCREEN_W,
  SCREEN_H: layout.SCREEN_H, parseLabels, imageFile, cleanNumber: overlays.cleanNumber,
  localNow: services.localNow,
  assets,  // for the browser checks: read, never changed
  log: services.log,
  boot,
  syncData,
  beatIdle,
  paintBegin: painting.paintBegin,
  paintText: painting.paintText,
  paintImage: painting.paintImage,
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
});
window.VantorPage = page;

// [SECTION] Early work, while vantor.wasm is still on its way: the first screen's images, the
// origin's IndexedDB store (its first opening is slow) and the fonts.
if (assets.sheet) painting.loadSheet(assets.sheet);
for (const key of assets.first || []) {
  const at = key.lastIndexOf(':');
  painting.image(key.slice(0, at), Number(key.slice(at + 1)));
}
readEarly();
// The two faces, asked for at once: their files are preloaded, but a face is only made ready
// when something asks for it.
const fontsReady = document.fonts
  ? Promise.all([document.fonts.load(fontOf(false, 20)), document.fonts.load(fontOf(true, 20))])
    .catch(() => {})
  : Promise.resolve();
painting.afterFirstFrame(overlays.loadAdvertImages);

// [SECTION] Start: one running copy, the data folder, the fonts, the beat

function boot(module, FS, IDBFS, dataDir) {
  mark('vantor-boot');
  app.module = module;
  painting.initCanvas();
  overlays.labelAdverts(assets.labels);
  resize();
  window.addEventListener('resize', resize);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', resize);
  const run = () => start(FS, IDBFS, dataDir);
  if (navigator.locks && navigator.locks.request) {
    // Held until the page goes away; a second tab finds it taken and only says so.
    navigator.locks.request('vantor-chest-workout', { ifAvailable: true }, (lock) => {
      if (!lock) {
        overlays.elsewhere();
        return undefined;
      }
      run();
      return new Promise(() => {});
    });
  } else {
    run();
  }
}

function start(FS, IDBFS, dataDir) {
  const loaded = loadFolder(FS, IDBFS, dataDir).then(() => mark('vantor-data'));
  Promise.all([loaded, fontsReady]).then(() => {
    mark('vantor-start');
    app.started = true;
    page.started = true;
    app.module._vantor_web_start();
    listen();
    startBeat();
  });
}

function listen() {
  const canvas = $('screen');
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    unlockAudio();
    const p = layout.pressPoint(painting.place, e.clientX, e.clientY);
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

// The viewport changed: the canvas, the overlays, and the frame painted again.
function resize() {
  painting.sizeCanvas();
  overlays.placeOverlays();
  repaint();
}

// [SECTION] Installable and offline

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch((e) => services.log('no offline copy: ' + e));
  });
}
