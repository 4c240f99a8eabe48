// The canvas: sized to the viewport in device pixels, the screen's background, and the paints
// the app sends each frame (texts, images) in screen units. Images are rasterised once per
// device scale, so a paint only copies pixels.
import { SCREEN_H, baselines, pageLayout } from './layout.js';
import { FONTS, assets, fontOf, imageFile } from './assets.js';
import { $, mark, page, repaint } from './state.js';

let canvas = null;
let ctx = null;
let cleared = false;  // the canvas was sized since it was last painted
// Where the screen sits in the viewport now (layout()).
export let place = pageLayout(typeof document !== 'undefined'
  ? document.documentElement.clientWidth || window.innerWidth || 1 : 1,
                          typeof window !== 'undefined' ? window.innerHeight || 1 : 1);
const images = {};  // "name:frame" -> { img, ready, missing, x, y, w, h }
const firstFrameWork = [];

// Takes the page's canvas: before the app runs, for the first picture, or at boot.
export function initCanvas() {
  if (canvas) return;
  canvas = $('screen');
  ctx = canvas.getContext('2d', { alpha: false });
  // The browser may drop the canvas's pixels (GPU reset, memory pressure) and restore the
  // context later, blank.
  canvas.addEventListener('contextrestored', () => {
    contextRestored();
    repaint();
  });
}

// Sizes the canvas's backing store to the page in device pixels (the viewport, or the screen's
// height where the screen is taller); returns the new place.
export function sizeCanvas() {
  // The body's width: the viewport's less the room kept for the page's scroll bar.
  const vw = document.body.clientWidth || document.documentElement.clientWidth || window.innerWidth;
  const vh = window.innerHeight;
  const dpr = window.devicePixelRatio || 1;
  place = pageLayout(vw, vh);
  page.place = place;
  const ph = Math.max(vh, Math.ceil(place.bottom));
  document.body.style.height = ph + 'px';
  const width = Math.max(1, Math.round(vw * dpr));
  const height = Math.max(1, Math.round(ph * dpr));
  // A backing store sized again is cleared, even to the size it had: it is sized only when its
  // size changes.
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    cleared = true;
  }
  // As wide as the body whatever it becomes (a width in pixels would hold the page at its last
  // width until the next resize), as tall as the page.
  canvas.style.width = '100%';
  canvas.style.height = ph + 'px';
  return place;
}

// The first picture, before the app runs: the app's first frame as the build recorded it
// (web/build_dist.py: the simulator's draws of frame 1 on an empty data folder), painted by the
// same code as the app's frames once the fonts and every image of it are in, unless the app has
// painted by then. The app's own first frame paints the same picture over it.
let recorded = null;
// The first picture's draws while the canvas shows them: the app's first frame, when it draws
// the same (as it does on every start, which is what makes the recording its first frame),
// paints nothing again: its draws are held as they come (`held`) and compared at its end.
let pictureShown = null;
let held = null;

export function paintFirstPicture(draws) {
  recorded = draws;
  paintRecorded();
}

function paintRecorded() {
  if (!recorded || page.paintCount) {
    recorded = null;
    return;
  }
  const entries = recorded.filter((d) => d[0] === 'image').map((d) => image(d[1], d[2]));
  if (entries.some((entry) => !entry.ready && !entry.missing)) return;  // at the next image
  initCanvas();
  sizeCanvas();
  page.lastPaint = recorded.slice();
  page.firstPicture = performance.now();
  mark('vantor-first-picture');
  recorded = null;
  paintAgain();
  pictureShown = page.lastPaint;
}

function sameDraws(a, b) {
  return a.length === b.length && a.every((op, i) => op.length === b[i].length &&
    op.every((v, j) => v === b[i][j]));
}

// `fn` runs once, when the first frame with every image drawn is done.
export function afterFirstFrame(fn) {
  firstFrameWork.push(fn);
}

// Draws from here on in screen units (640 across the screen), in device pixels on the canvas.
function screenUnits() {
  const dpr = window.devicePixelRatio || 1;
  ctx.setTransform(dpr * place.scale, 0, 0, dpr * place.scale, dpr * place.left, dpr * place.top);
}

// The screen's background as the window paints it: a soft vertical gradient under a slim navy
// header band, carried on into the letterbox (navy above, the gradient's ends to the sides and
// below).
function background() {
  const dpr = window.devicePixelRatio || 1;
  screenUnits();
  const left = -place.left / place.scale - 1;
  const width = canvas.width / dpr / place.scale + 2;
  // Each pixel is filled once (filling them is most of a frame's rasterising on a slow phone):
  // the bands and the header reach across the letterbox's sides; below them, the gradient's end.
  ctx.fillStyle = '#e3e9f2';
  ctx.fillRect(left, SCREEN_H, width, canvas.height / dpr / place.scale);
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

export function paintBegin() {
  page.paintCount = (page.paintCount || 0) + 1;
  if (page.paintCount === 1) mark('vantor-first-paint');
  page.lastPaint = [];
  if (page.paintCount === 1 && pictureShown && !cleared) {
    held = [];
    return;
  }
  cleared = false;
  background();
}

function drawText(bold, size, color, x, y, alignLeft, text) {
  ctx.font = fontOf(bold, size);
  ctx.fillStyle = color;
  ctx.textAlign = alignLeft ? 'left' : 'center';
  ctx.textBaseline = 'alphabetic';
  for (const b of baselines(text, size, y, assets.metrics)) {
    if (b.line) ctx.fillText(b.line, x, b.y);
  }
}

function textOp(font, x, y, align, color, text) {
  const f = FONTS[font] || FONTS[3];
  drawText(f.bold, f.size, color === 1 ? '#ffffff' : '#000000', x, y, align === 1, text);
}

export function paintText(font, x, y, align, color, text) {
  page.lastPaint.push(['text', font, x, y, align, color, text]);
  if (held) held.push(['text', font, x, y, align, color, text]);
  else textOp(font, x, y, align, color, text);
}

// Loads `file`; each of `entries` becomes ready (and rasterised) or missing with it, and the
// frame is painted again, unless every entry is only wanted ahead of its first paint.
function loadImage(file, entries) {
  const img = new Image();
  const repaintFor = () => {
    if (entries.some((entry) => !entry.ahead)) repaint();
    paintRecorded();
  };
  img.onload = () => {
    for (const entry of entries) {
      if (!entry.w) {
        entry.w = img.naturalWidth;
        entry.h = img.naturalHeight;
      }
      entry.ready = true;
      raster(entry);
    }
    repaintFor();
  };
  img.onerror = () => {
    for (const entry of entries) entry.missing = true;
    repaintFor();
  };
  img.src = 'images/' + file;
  for (const entry of entries) entry.img = img;
}

// The first screen's images come in one SVG document, the sheet (laid out by
// web/build_dist.py): the browser parses one document for all of them instead of one each.
// Each of them gets its entry at once, the part (x, y, w, h) of the sheet it lies in.
export function loadSheet(table) {
  const entries = Object.entries(table.parts).map(([key, [x, y, w, h]]) =>
    (images[key] = { img: null, ready: false, missing: false, x, y, w, h }));
  loadImage(table.file, entries);
}

// An entry's image is the part (x, y, w, h) of img, the whole of it outside the sheet. Loaded
// `ahead` (a picture the app says it may draw next), it is rasterised as it comes, with no
// paint; the paint that needs it then only copies its pixels.
export function image(name, frame, ahead = false) {
  const key = name + ':' + frame;
  let entry = images[key];
  if (!entry) {
    const file = imageFile(assets.images, name, frame);
    entry = images[key] = { img: null, ready: false, missing: !file, x: 0, y: 0, w: 0, h: 0,
                            ahead };
    if (file) loadImage(file, [entry]);
  }
  return entry;
}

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

export function paintImage(name, frame, x, y) {
  page.lastPaint.push(['image', name, frame, x, y]);
  if (held) held.push(['image', name, frame, x, y]);
  else if (!imageOp(name, frame, x, y)) page.waitingForImages = true;
}

// Draws an image and its label; false when the image is still on its way.
function imageOp(name, frame, x, y) {
  const entry = image(name, frame);
  let drawn = true;
  if (entry.missing) {
    // As the window does: a pink box with the name, so a missing picture is seen at once.
    ctx.fillStyle = 'rgba(216,47,122,0.78)';
    ctx.fillRect(x - 100, y - 35, 200, 70);
    ctx.fillStyle = 'rgba(255,227,239,0.9)';
    ctx.fillRect(x - 96, y - 31, 192, 62);
    drawText(true, 16, '#9c104c', x, y, false, /^[A-Za-z0-9_-]{1,64}$/.test(name) ? name : '?');
  } else if (entry.ready) {
    // Copied pixel for pixel, at a whole device pixel: a copy through the screen's scale costs
    // a slow phone several times as much to rasterise.
    const dpr = window.devicePixelRatio || 1;
    const k = place.scale * dpr;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(raster(entry), Math.round(dpr * place.left + k * (x - entry.w / 2)),
                  Math.round(dpr * place.top + k * (y - entry.h / 2)));
    screenUnits();
  } else {
    entry.ahead = false;  // a paint waits for it now
    drawn = false;
  }
  const label = assets.labels[name + ':' + frame];
  if (label) drawText(true, label.size, label.color, x, y, false, label.text);
  return drawn;
}

// Paints the last frame again as the app painted it, at once: after the canvas was resized
// (which clears it) or its context restored, the picture is back in the same task instead of
// the canvas showing black until the app's next frame.
export function paintAgain() {
  cleared = false;
  if (!ctx || !page.lastPaint) return;
  background();
  for (const op of page.lastPaint) {
    if (op[0] === 'text') textOp(...op.slice(1));
    else imageOp(...op.slice(1));
  }
}

// The last frame painted again if sizing the canvas cleared it.
export function paintAgainIfCleared() {
  if (cleared) paintAgain();
}

// A restored context starts blank, and so may the rasters' own canvases: each is made again.
export function contextRestored() {
  for (const entry of Object.values(images)) entry.rasterScale = 0;
  paintAgain();
}

export function paintEnd() {
  if (held) {
    // The app's first frame over the first picture: painted only where it differs.
    const ops = held;
    held = null;
    if (!sameDraws(ops, pictureShown) || cleared) {
      cleared = false;
      background();
      for (const op of ops) {
        if (op[0] === 'text') textOp(...op.slice(1));
        else if (!imageOp(...op.slice(1))) page.waitingForImages = true;
      }
    }
  }
  pictureShown = null;
  const complete = !page.waitingForImages;
  page.waitingForImages = false;
  if (complete && !page.firstFrame) {
    page.firstFrame = performance.now();
    page.firstFrameDraws = page.lastPaint.slice();  // for the checks: the first picture's twin
    mark('vantor-first-frame');
    for (const fn of firstFrameWork.splice(0)) fn();
  }
}
