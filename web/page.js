// The page of Vantor Chest Workout: the canvas that shows the app's 640 x 1136 screen, the HTML
// overlays (number dialog, message box, consent card, house adverts), and the browser services
// the C++ backend (platform/web) calls through platform/web/web_library.js. The parts that need
// no browser (layout, text placement, the frame beat, the label table) are plain functions that
// node's tests load too.
'use strict';

(function (root) {
  // Filled in by web/build_dist.py: images, labels, font metrics, the build's hash.
  const ASSETS = /*VANTOR_ASSETS*/ null;

  const DATA_DIR = '/data';  // the app's data folder, and the name of its IndexedDB database
  // How emscripten's IDBFS (3.1.6) keeps a folder: database version and object store.
  const IDBFS_VERSION = 21;
  const IDBFS_STORE = 'FILE_DATA';
  const SCREEN_W = 640;
  const SCREEN_H = 1136;
  const FONT_FAMILY = '"Vantor DejaVu Sans"';
  // The app's four fonts by number: count, title, heading, text.
  const FONTS = [
    { bold: true, size: 110 },
    { bold: true, size: 38 },
    { bold: true, size: 28 },
    { bold: false, size: 20 },
  ];
  // DejaVu Sans' vertical metrics in font units (hhea), as the window's font engine uses them;
  // the build reads them from the font files and may replace these.
  const DEFAULT_METRICS = { unitsPerEm: 2048, ascender: 1901, descender: -483, lineGap: 0 };

  // [SECTION] Pure functions (also run by node's tests)

  // Where the logical screen sits in a viewport of w x h: the largest scale that fits, centred.
  function layout(w, h) {
    const scale = Math.max(1e-3, Math.min(w / SCREEN_W, h / SCREEN_H));
    return {
      scale: scale,
      left: (w - SCREEN_W * scale) / 2,
      top: (h - SCREEN_H * scale) / 2,
    };
  }

  // A press at viewport point (cx, cy) in screen units, clamped to the screen as the window does.
  function pressPoint(place, cx, cy) {
    const clamp = (v, hi) => Math.min(hi, Math.max(0, v));
    return {
      x: clamp((cx - place.left) / place.scale, SCREEN_W),
      y: clamp((cy - place.top) / place.scale, SCREEN_H),
    };
  }

  // The vertical measures of a text size in pixels, rounded up as the window's SDL_ttf rounds
  // them: the ascent, the height from ascender to descender, the skip from line to line.
  function lineMetrics(size, metrics) {
    const m = metrics || DEFAULT_METRICS;
    const k = size / m.unitsPerEm;
    return {
      ascent: Math.ceil(m.ascender * k),
      height: Math.ceil((m.ascender - m.descender) * k),
      skip: Math.ceil((m.ascender - m.descender + m.lineGap) * k),
    };
  }

  // The lines of a text: "\r\n" (or a lone "\n") starts a new one, stray "\r" are dropped.
  function splitLines(text) {
    return text.replace(/\r/g, '').split('\n');
  }

  // The baselines of each line of a text drawn with its first line's middle at y.
  function baselines(text, size, y, metrics) {
    const lm = lineMetrics(size, metrics);
    const top = y - lm.height / 2;
    return splitLines(text).map((line, i) => ({ line: line, y: top + i * lm.skip + lm.ascent }));
  }

  // labels.tsv: name, frame, label, pixel size, colour; '#' lines and malformed ones skipped.
  function parseLabels(text) {
    const out = {};
    for (const raw of text.split('\n')) {
      const line = raw.replace(/\r$/, '');
      if (!line || line[0] === '#') continue;
      const f = line.split('\t');
      if (f.length !== 5 || !/^[A-Za-z0-9_-]{1,64}$/.test(f[0]) || !/^\d+$/.test(f[1])) continue;
      const size = Number(f[3]);
      if (!/^\d+$/.test(f[3]) || size < 4 || size > 200 || !/^#[0-9a-fA-F]{6}$/.test(f[4])) continue;
      if (!f[2]) continue;
      out[f[0] + ':' + Number(f[1])] = { text: f[2], size: size, color: f[4] };
    }
    return out;
  }

  // The date-time value of a local wall-clock moment: days since 1899-12-30 00:00 with the time
  // of day as the fraction.
  function localNow(date) {
    const local = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(),
                           date.getMinutes(), date.getSeconds(), date.getMilliseconds());
    return (local - Date.UTC(1899, 11, 30)) / 86400000;
  }

  // The number the dialog's field holds after an edit: digits only, no leading zeros, at most
  // `max` (a number beyond it becomes `max`, as typing does in the window).
  function cleanNumber(text, max) {
    let digits = String(text).replace(/[^0-9]/g, '').replace(/^0+(?=\d)/, '');
    if (digits.length > 9 || (digits !== '' && Number(digits) > max)) digits = String(max);
    return digits;
  }

  // The file of an image frame: "name_fN.svg" where the build has one, else "name.svg".
  function imageFile(images, name, frame) {
    const framed = name + '_f' + frame + '.svg';
    if (images.indexOf(framed) >= 0) return framed;
    const plain = name + '.svg';
    return images.indexOf(plain) >= 0 ? plain : null;
  }

  const pure = { layout, pressPoint, lineMetrics, splitLines, baselines, parseLabels, localNow,
                 cleanNumber, imageFile, SCREEN_W, SCREEN_H };
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = pure;
    return;
  }

  // [SECTION] The page

  const assets = ASSETS || { images: [], labels: {}, metrics: DEFAULT_METRICS, hash: 'dev' };
  if (performance.mark) performance.mark('vantor-page');
  // The module's settings, read by vantor.js when it runs: a mark when the wasm is ready.
  root.Module = root.Module || {};
  root.Module.preRun = [() => { if (performance.mark) performance.mark('vantor-wasm'); }];
  const page = Object.assign({}, pure);
  root.VantorPage = page;
  page.assets = assets;  // for the browser checks: read, never changed
  let Module = null;
  let place = layout(document.documentElement.clientWidth || window.innerWidth || 1,
                     window.innerHeight || 1);
  let canvas = null;
  let ctx = null;
  let stage = null;
  let started = false;
  const images = {};  // "name:frame" -> { img, ready, missing, x, y, w, h }

  const $ = (id) => document.getElementById(id);
  const fontOf = (bold, size) => (bold ? 'bold ' : '') + size + 'px ' + FONT_FAMILY;

  // [SECTION] Early work, while vantor.wasm is still on its way: the first screen's images, the
  // origin's IndexedDB store (its first opening is slow) and the fonts.
  if (assets.sheet) loadSheet(assets.sheet);
  for (const key of assets.first || []) {
    const at = key.lastIndexOf(':');
    image(key.slice(0, at), Number(key.slice(at + 1)));
  }
  const early = Promise.race([readStoredFolder(DATA_DIR), noStoredFolder(DATA_DIR)]);
  // The two faces, asked for at once: their files are preloaded, but a face is only made ready
  // when something asks for it.
  const fontsReady = document.fonts
    ? Promise.all([document.fonts.load(fontOf(false, 20)), document.fonts.load(fontOf(true, 20))])
      .catch(() => {})
    : Promise.resolve();

  page.log = function (text) {
    console.log('vantor: ' + text);
  };

  // [SECTION] Start: one running copy, the data folder, the fonts, the beat

  const mark = (name) => { if (performance.mark) performance.mark(name); };

  page.boot = function (module, FS, IDBFS, dataDir) {
    mark('vantor-boot');
    Module = module;
    canvas = $('screen');
    ctx = canvas.getContext('2d', { alpha: false });
    stage = $('stage');
    // The house adverts' labels, from the same table as the canvas's button labels.
    for (const el of document.querySelectorAll('[data-label]')) {
      const label = assets.labels[el.dataset.label];
      if (!label) continue;
      el.textContent = label.text;
      el.style.fontSize = label.size + 'px';
      el.style.color = label.color;
    }
    resize();
    window.addEventListener('resize', resize);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', resize);
    const run = () => start(FS, IDBFS, dataDir);
    if (navigator.locks && navigator.locks.request) {
      // Held until the page goes away; a second tab finds it taken and only says so.
      navigator.locks.request('vantor-chest-workout', { ifAvailable: true }, (lock) => {
        if (!lock) {
          elsewhere();
          return undefined;
        }
        run();
        return new Promise(() => {});
      });
    } else {
      run();
    }
  };

  function elsewhere() {
    page.openElsewhere = true;
    document.body.classList.add('elsewhere');
    $('elsewhere').hidden = false;
  }

  let FSref = null;
  let dataPath = '/data';
  let syncing = false;
  let syncAgain = false;
  page.syncs = 0;

  // An empty folder ([]) on a first visit, when the origin has no such database yet: its list of
  // databases says so in one round trip, where opening the database makes it, in several. Never
  // settles when the database exists (the reading below answers then) or the list is not to be
  // had.
  function noStoredFolder(name) {
    const never = new Promise(() => {});
    if (!root.indexedDB || !indexedDB.databases) return never;
    return indexedDB.databases().then(
      (list) => (list.some((d) => d.name === name) ? never : []), () => never);
  }

  // Reads the records of the folder's IndexedDB database as IDBFS keeps them ([path, entry]),
  // from the start of the page, while the wasm still loads; null when that cannot be done.
  function readStoredFolder(name) {
    if (!root.indexedDB) return Promise.resolve(null);
    return new Promise((resolve) => {
      let req;
      try {
        req = indexedDB.open(name, IDBFS_VERSION);
      } catch (e) {
        resolve(null);
        return;
      }
      req.onupgradeneeded = () => {
        // A new database gets the store and index IDBFS would make, so it needs no upgrade.
        const db = req.result;
        const store = db.objectStoreNames.contains(IDBFS_STORE)
          ? req.transaction.objectStore(IDBFS_STORE) : db.createObjectStore(IDBFS_STORE);
        if (!store.indexNames.contains('timestamp')) {
          store.createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      req.onerror = () => resolve(null);
      req.onblocked = () => resolve(null);
      req.onsuccess = () => {
        const db = req.result;
        const entries = [];
        try {
          const tx = db.transaction([IDBFS_STORE], 'readonly');
          const cursor = tx.objectStore(IDBFS_STORE).openCursor();
          cursor.onsuccess = () => {
            const c = cursor.result;
            if (c) {
              entries.push([c.key, c.value]);
              c.continue();
            }
          };
          tx.oncomplete = () => {
            db.close();
            resolve(entries);
          };
          tx.onerror = () => {
            db.close();
            resolve(null);
          };
        } catch (e) {
          db.close();
          resolve(null);
        }
      };
    });
  }

  // Puts the stored records into the mounted folder as IDBFS's own load does (same modes and
  // times, so its later syncs see them as unchanged).
  function populate(FS, entries) {
    entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    for (const [path, entry] of entries) {
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(path, entry.mode);
      } else if (FS.isFile(entry.mode)) {
        FS.writeFile(path, entry.contents, { canOwn: true });
      } else {
        continue;
      }
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.timestamp, entry.timestamp);
    }
  }

  function start(FS, IDBFS, dataDir) {
    FSref = FS;
    dataPath = dataDir;
    try {
      FS.mkdir(dataDir);
    } catch (e) { /* already there */ }
    FS.mount(IDBFS, {}, dataDir);
    const viaIdbfs = () => new Promise((resolve) => {
      FS.syncfs(true, (err) => {
        if (err) page.log('could not load the saved data: ' + err);
        resolve();
      });
    });
    const loaded = (dataDir === DATA_DIR ? early : Promise.resolve(null)).then((entries) => {
      if (entries === null) return viaIdbfs();
      try {
        populate(FS, entries);
      } catch (e) {
        page.log('reading the saved data again: ' + e);
        return viaIdbfs();
      }
      return undefined;
    }).then(() => mark('vantor-data'));
    Promise.all([loaded, fontsReady]).then(() => {
      mark('vantor-start');
      started = true;
      page.started = true;
      Module._vantor_web_start();
      listen();
      loop();
    });
  }

  // Writes the data folder back to IndexedDB in one transaction: a killed tab keeps the last
  // sync that completed, a whole state. A change during a sync is written by the next one.
  page.syncData = function () {
    if (!FSref) return;
    page.syncPending = true;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FSref.syncfs(false, (err) => {
      syncing = false;
      page.syncs++;
      if (err) page.log('could not save to the browser storage: ' + err);
      if (syncAgain) {
        syncAgain = false;
        page.syncData();
      } else {
        page.syncPending = false;
      }
    });
  };

  // The beat: 30 app frames a second by the clock. While the screen changes, each frame runs in
  // an animation frame, so what it paints lands on the display's next refresh; once nothing has
  // been painted for a second, the frames run on a plain timer instead, since an animation-frame
  // loop alone keeps the browser producing frames (about 9 % of a core in headless Chromium
  // here) while a timer costs almost nothing. A paint, a press or the page coming back brings the
  // animation frames back. Hidden, the browser runs neither; the frames missed are run on return.
  const FRAME_MS = 1000 / 30;
  const IDLE_FRAMES = 30;
  let beatStart = 0;
  let beatFrames = 0;
  let quietFrames = 0;
  let lastPaints = 0;
  let timer = 0;
  let pendingFrame = 0;
  function schedule() {
    if (timer || pendingFrame) return;
    const wait = beatStart + beatFrames * FRAME_MS - performance.now();
    if (quietFrames < IDLE_FRAMES) {
      // Wake a little before the frame is due and let the animation frame land on it.
      if (wait > 14) {
        timer = setTimeout(() => {
          timer = 0;
          pendingFrame = requestAnimationFrame(tick);
        }, wait - 12);
      } else {
        pendingFrame = requestAnimationFrame(tick);
      }
    } else {
      timer = setTimeout(() => {
        timer = 0;
        tick();
      }, Math.max(0, wait));
    }
  }
  function tick() {
    pendingFrame = 0;
    const now = performance.now();
    Module._vantor_web_tick(now);
    beatFrames = Math.max(beatFrames + 1, Math.floor((now - beatStart) / FRAME_MS) + 1);
    const paints = page.paintCount || 0;
    quietFrames = paints !== lastPaints ? 0 : quietFrames + 1;
    lastPaints = paints;
    schedule();
  }
  // Back to animation frames at once (a press, the page shown again).
  function wake() {
    quietFrames = 0;
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    if (!pendingFrame) pendingFrame = requestAnimationFrame(tick);
  }
  page.beatIdle = () => quietFrames >= IDLE_FRAMES;
  function loop() {
    beatStart = performance.now() - FRAME_MS;
    tick();  // the first frame at once, not at the next animation frame
  }

  function listen() {
    canvas.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      e.preventDefault();
      unlockAudio();
      const p = pressPoint(place, e.clientX, e.clientY);
      Module._vantor_web_press(p.x, p.y);
      wake();
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    // Hidden or closed: a save that failed gets its last try, then the folder is written back.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') {
        Module._vantor_web_hidden();
      } else {
        wake();  // its frame catches up the frames missed while hidden
        if (wantAwake) keepAwakeNow();
      }
    });
    window.addEventListener('pagehide', () => Module._vantor_web_hidden());
  }

  // [SECTION] The canvas

  function resize() {
    const vw = document.documentElement.clientWidth || window.innerWidth;
    const vh = window.innerHeight;
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(vw * dpr));
    canvas.height = Math.max(1, Math.round(vh * dpr));
    canvas.style.width = vw + 'px';
    canvas.style.height = vh + 'px';
    place = layout(vw, vh);
    page.place = place;
    const t = 'translate(' + place.left + 'px,' + place.top + 'px) scale(' + place.scale + ')';
    for (const el of document.querySelectorAll('.stage')) el.style.transform = t;
    for (const d of document.querySelectorAll('dialog[open]')) placeCard(d);
    if (started) Module._vantor_web_repaint();
  }

  // The screen's background as the window paints it: a soft vertical gradient under a slim navy
  // header band, carried on into the letterbox (navy above, the gradient's ends to the sides and
  // below).
  function background() {
    const dpr = window.devicePixelRatio || 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#e3e9f2';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.setTransform(dpr * place.scale, 0, 0, dpr * place.scale, dpr * place.left, dpr * place.top);
    const left = -place.left / place.scale - 1;
    const width = canvas.width / dpr / place.scale + 2;
    const top = [0xf4, 0xf7, 0xfb];
    const bottom = [0xe3, 0xe9, 0xf2];
    const bands = 18;
    for (let i = 0; i < bands; i++) {
      const mix = (k) => Math.trunc(top[k] + (bottom[k] - top[k]) * i / (bands - 1));
      ctx.fillStyle = 'rgb(' + mix(0) + ',' + mix(1) + ',' + mix(2) + ')';
      ctx.fillRect(left, SCREEN_H * i / bands, width, SCREEN_H / bands + 1);
    }
    ctx.fillStyle = '#1d2b4f';
    ctx.fillRect(left, -place.top / place.scale - 1, width, place.top / place.scale + 1 + 14);
    ctx.fillStyle = '#3b6fd8';
    ctx.fillRect(left, 14, width, 3);
  }

  page.paintBegin = function () {
    page.paintCount = (page.paintCount || 0) + 1;
    if (page.paintCount === 1) mark('vantor-first-paint');
    page.lastPaint = [];
    background();
  };

  function drawText(bold, size, color, x, y, alignLeft, text) {
    ctx.font = fontOf(bold, size);
    ctx.fillStyle = color;
    ctx.textAlign = alignLeft ? 'left' : 'center';
    ctx.textBaseline = 'alphabetic';
    for (const b of baselines(text, size, y, assets.metrics)) {
      if (b.line) ctx.fillText(b.line, x, b.y);
    }
  }

  page.paintText = function (font, x, y, align, color, text) {
    const f = FONTS[font] || FONTS[3];
    page.lastPaint.push(['text', font, x, y, align, color, text]);
    drawText(f.bold, f.size, color === 1 ? '#ffffff' : '#000000', x, y, align === 1, text);
  };

  // Loads `src` once; each of `entries` becomes ready (and rasterised) or missing with it, and the
  // frame is painted again.
  function loadImage(src, entries) {
    const img = new Image();
    img.onload = () => {
      for (const entry of entries) {
        if (!entry.w) {
          entry.w = img.naturalWidth;
          entry.h = img.naturalHeight;
        }
        entry.ready = true;
        raster(entry);
      }
      if (started) Module._vantor_web_repaint();
    };
    img.onerror = () => {
      for (const entry of entries) entry.missing = true;
      if (started) Module._vantor_web_repaint();
    };
    img.src = 'images/' + src;
    return img;
  }

  // The first screen's images come in one SVG document, the sheet (laid out by
  // web/build_dist.py): the browser parses one document for all of them instead of one each.
  // Each of them gets its entry at once, the part (x, y, w, h) of the sheet it lies in.
  function loadSheet(table) {
    const entries = Object.entries(table.parts).map(([key, [x, y, w, h]]) =>
      (images[key] = { img: null, ready: false, missing: false, x, y, w, h }));
    const img = loadImage(table.file, entries);
    for (const entry of entries) entry.img = img;
  }

  // An entry's image is the part (x, y, w, h) of img, the whole of it outside the sheet.
  function image(name, frame) {
    const key = name + ':' + frame;
    let entry = images[key];
    if (!entry) {
      const file = imageFile(assets.images, name, frame);
      entry = images[key] = { img: null, ready: false, missing: !file, x: 0, y: 0, w: 0, h: 0 };
      if (file) entry.img = loadImage(file, [entry]);
    }
    return entry;
  }
  page.preloadImage = image;

  // The image rasterised once at the canvas's current device scale, so a paint only copies
  // pixels (an SVG drawn straight would be rasterised again on every paint).
  function raster(entry) {
    const k = place.scale * (window.devicePixelRatio || 1);
    if (entry.rasterScale === k) return entry.raster;
    const c = document.createElement('canvas');
    c.width = Math.max(1, Math.round(entry.w * k));
    c.height = Math.max(1, Math.round(entry.h * k));
    c.getContext('2d').drawImage(entry.img, entry.x, entry.y, entry.w, entry.h,
                                 0, 0, c.width, c.height);
    page.rasters = (page.rasters || 0) + 1;
    entry.raster = c;
    entry.rasterScale = k;
    return c;
  }

  page.paintImage = function (name, frame, x, y) {
    page.lastPaint.push(['image', name, frame, x, y]);
    const entry = image(name, frame);
    if (entry.missing) {
      // As the window does: a pink box with the name, so a missing picture is seen at once.
      ctx.fillStyle = 'rgba(216,47,122,0.78)';
      ctx.fillRect(x - 100, y - 35, 200, 70);
      ctx.fillStyle = 'rgba(255,227,239,0.9)';
      ctx.fillRect(x - 96, y - 31, 192, 62);
      drawText(true, 16, '#9c104c', x, y, false, /^[A-Za-z0-9_-]{1,64}$/.test(name) ? name : '?');
    } else if (entry.ready) {
      ctx.drawImage(raster(entry), x - entry.w / 2, y - entry.h / 2, entry.w, entry.h);
    } else {
      page.waitingForImages = true;
    }
    const label = assets.labels[name + ':' + frame];
    if (label) drawText(true, label.size, label.color, x, y, false, label.text);
  };

  page.paintEnd = function () {
    const complete = !page.waitingForImages;
    page.waitingForImages = false;
    if (complete && !page.firstFrame) {
      page.firstFrame = performance.now();
      if (performance.mark) performance.mark('vantor-first-frame');
      loadAdvertImages();
    }
  };

  // [SECTION] Sound: the click, synthesised, unlocked by the first press

  let audio = null;
  let clickBuffer = null;

  function unlockAudio() {
    if (audio || !(window.AudioContext || window.webkitAudioContext)) return;
    try {
      audio = new (window.AudioContext || window.webkitAudioContext)();
      const rate = audio.sampleRate;
      const duration = 0.020;
      const count = Math.floor(duration * rate);
      clickBuffer = audio.createBuffer(1, count, rate);
      const data = clickBuffer.getChannelData(0);
      // Two damped partials with a 1 ms rise and a short fade, as the window's tick.
      for (let i = 0; i < count; i++) {
        const t = i / rate;
        const rise = Math.min(1, t / 0.001);
        const fade = Math.min(1, (duration - t) / 0.003);
        const decay = Math.exp(-t / 0.0045);
        const tone = 0.65 * Math.sin(2 * Math.PI * 1750 * t) + 0.35 * Math.sin(2 * Math.PI * 3100 * t);
        data[i] = 0.32 * rise * fade * decay * tone;
      }
      if (audio.state === 'suspended') audio.resume();
    } catch (e) {
      audio = null;
    }
  }

  page.clicks = 0;
  page.click = function () {
    page.clicks++;
    if (!audio || !clickBuffer) return;
    const source = audio.createBufferSource();
    source.buffer = clickBuffer;
    source.connect(audio.destination);
    source.start();
  };

  // [SECTION] Overlays: one at a time, oldest first; each takes every press while it shows

  const queue = [];
  page.overlaysWaiting = () => queue.map((o) => o.overlay);

  function openOverlay(open, name) {
    open.overlay = name;
    queue.push(open);
    if (queue.length === 1) open();
  }

  function closeOverlay() {
    queue.shift();
    if (queue.length > 0) queue[0]();
  }

  // Puts a card at the middle of the band above the advert (y 500), never above y 40.
  function placeCard(dialog) {
    const card = dialog.querySelector('.card');
    if (!card) return;
    const h = card.offsetHeight;
    card.style.top = Math.max(40, 500 - h / 2) + 'px';
  }

  function show(dialog) {
    dialog.querySelector('.stage').style.transform =
      'translate(' + place.left + 'px,' + place.top + 'px) scale(' + place.scale + ')';
    dialog.showModal();
    placeCard(dialog);
  }

  // Closes `dialog` once, calling `done` the first time only.
  function once(dialog, done) {
    let finished = false;
    return function () {
      if (finished) return;
      finished = true;
      if (dialog.open) dialog.close();
      done.apply(null, arguments);
      closeOverlay();
    };
  }

  page.askInteger = function (id, prompt, proposed, min, max) {
    openOverlay(() => {
      const dialog = $('number-dialog');
      const input = $('number-input');
      const ok = $('number-ok');
      $('number-prompt').textContent = prompt;
      input.value = String(Math.min(max, Math.max(min, proposed)));
      const finish = once(dialog, (confirmed) => {
        const value = confirmed ? Math.min(max, Math.max(min, Number(input.value))) : 0;
        Module._vantor_web_dialog_done(id, confirmed ? 1 : 0, value);
      });
      const refresh = () => { ok.disabled = input.value === ''; };
      const step = (by) => {
        const now = input.value === '' ? min : Number(input.value);
        input.value = String(Math.min(max, Math.max(min, now + by)));
        refresh();
      };
      input.oninput = () => {
        input.value = cleanNumber(input.value, max);
        refresh();
      };
      input.onkeydown = (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          if (input.value !== '') finish(true);
        } else if (e.key === 'ArrowUp') {
          e.preventDefault();
          step(1);
        } else if (e.key === 'ArrowDown') {
          e.preventDefault();
          step(-1);
        }
      };
      $('number-minus').onclick = () => step(-1);
      $('number-plus').onclick = () => step(1);
      ok.onclick = () => { if (input.value !== '') finish(true); };
      $('number-cancel').onclick = () => finish(false);
      dialog.oncancel = (e) => {
        e.preventDefault();
        finish(false);
      };
      refresh();
      show(dialog);
      input.focus();
      input.select();
    }, 'integer');
  };

  page.messageBox = function (text) {
    openOverlay(() => {
      const dialog = $('message-dialog');
      $('message-text').textContent = text;
      const finish = once(dialog, () => {});
      $('message-ok').onclick = () => finish();
      dialog.oncancel = (e) => {
        e.preventDefault();
        finish();
      };
      show(dialog);
    }, 'message');
  };

  page.consent = function (permissions) {
    openOverlay(() => {
      const dialog = $('consent-dialog');
      const list = $('consent-list');
      list.textContent = '';
      for (const p of permissions) {
        const item = document.createElement('li');
        item.textContent = p;
        list.appendChild(item);
      }
      const finish = once(dialog, (allowed) => Module._vantor_web_consent_done(allowed ? 1 : 0));
      $('consent-allow').onclick = () => finish(true);
      $('consent-deny').onclick = () => finish(false);
      dialog.oncancel = (e) => {
        e.preventDefault();
        finish(false);
      };
      show(dialog);
    }, 'consent');
  };

  page.showInterstitial = function () {
    openOverlay(() => {
      const dialog = $('interstitial');
      const finish = once(dialog, () => {});
      $('interstitial-close').onclick = () => finish();
      dialog.oncancel = (e) => {
        e.preventDefault();
        finish();
      };
      show(dialog);
    }, 'interstitial');
  };

  // The house adverts' pictures (data-src in the page) load after the first frame: each is an SVG
  // document of its own, which the first frame need not wait for.
  function loadAdvertImages() {
    for (const img of document.querySelectorAll('img[data-src]')) {
      img.src = img.dataset.src;
      img.removeAttribute('data-src');
    }
  }

  // The banner comes up with its picture, never without: until that has loaded it stays hidden.
  page.showBanner = function () {
    const banner = $('banner');
    banner.onclick = () => Module._vantor_web_banner();
    const picture = banner.querySelector('img');
    const show = () => { banner.hidden = false; };
    if (picture.getAttribute('src') && picture.complete) {
      show();
    } else {
      picture.addEventListener('load', show, { once: true });
      picture.addEventListener('error', show, { once: true });
    }
  };

  // [SECTION] Services

  page.openUrl = function (address) {
    page.lastUrl = address;
    window.open(address, '_blank', 'noopener');
  };

  let wantAwake = false;
  let wakeLock = null;

  function keepAwakeNow() {
    if (!navigator.wakeLock || wakeLock || document.visibilityState !== 'visible') return;
    navigator.wakeLock.request('screen').then((lock) => {
      wakeLock = lock;
      lock.addEventListener('release', () => { wakeLock = null; });
    }, () => {});
  }

  // Keeps the screen on; the browser lets go when the page is hidden, so it is asked again on
  // return.
  page.keepAwake = function () {
    wantAwake = true;
    keepAwakeNow();
  };

  page.askNotificationPermission = function () {
    if (!('Notification' in window) || Notification.permission !== 'default') return;
    try {
      const asked = Notification.requestPermission();
      if (asked && asked.catch) asked.catch(() => {});
    } catch (e) { /* browsers without the promise form */ }
  };

  page.notify = function (title, message) {
    if (!('Notification' in window) || Notification.permission !== 'granted') return false;
    const options = { body: message, icon: 'icons/icon-192.png', tag: 'vantor-reminder' };
    if (navigator.serviceWorker && navigator.serviceWorker.controller) {
      navigator.serviceWorker.ready.then((r) => r.showNotification(title, options), () => {});
      return true;
    }
    try {
      new Notification(title, options);
      return true;
    } catch (e) {
      return false;
    }
  };

  let noticeTimer = 0;
  page.notice = function (title, message) {
    const el = $('notice');
    el.textContent = title + ': ' + message;
    el.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { el.hidden = true; }, 8000);
  };

  page.canShare = function () {
    return typeof navigator.share === 'function';
  };

  page.share = function (message, link) {
    navigator.share({ text: message, url: link }).then(
      () => Module._vantor_web_share_done(1),
      () => Module._vantor_web_share_done(0));
  };

  // [SECTION] Installable and offline

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => page.log('no offline copy: ' + e));
    });
  }
})(typeof window !== 'undefined' ? window : globalThis);
