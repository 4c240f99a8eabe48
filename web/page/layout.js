// Where the app's 640 x 1136 screen sits in the browser's viewport, where a press lands on it,
// and where the lines of a text go (as the window's SDL_ttf places them). Pure: node's tests
// import it too.
import { DEFAULT_METRICS } from './assets.js';

export const SCREEN_W = 640;
export const SCREEN_H = 1136;

// Where the logical screen sits in a viewport of w x h: the largest scale that fits, centred.
export function layout(w, h) {
  const scale = Math.max(1e-3, Math.min(w / SCREEN_W, h / SCREEN_H));
  return {
    scale: scale,
    left: (w - SCREEN_W * scale) / 2,
    top: (h - SCREEN_H * scale) / 2,
  };
}

// The smallest the screen is drawn at, in CSS pixels per screen unit, where the viewport is wide
// enough: its smallest text then stays about 13 CSS pixels high. The browser's zoom enlarges CSS
// pixels, so it enlarges the screen with them until the screen fills the viewport's width; a
// screen taller than the viewport makes the page scroll, vertically only.
export const MIN_SCALE = 0.66;

// The "Your data" and "Your progress" buttons sit outside the screen: beside it, one under the
// other, where the viewport leaves room at its side for the wider of them (a window, a tablet
// on its side), else in a band of BAND pixels above it (a phone), side by side, or one under
// the other in a band twice as high where the width has no room for both (a phone zoomed in);
// the screen is made smaller for the band where the viewport has none to spare and the screen
// is not at its smallest.
export const BAND = 48;
export const SIDE = 172;
export const ONE_ROW = 300;

// Where the screen sits on the page in a viewport of w x h CSS pixels: as large as fits, but no
// smaller than MIN_SCALE unless that is wider than the viewport, centred; `bottom`, where the
// screen ends (the page's height when it is taller than the viewport).
export function pageLayout(w, h) {
  const scaleFor = (room) => Math.max(1e-3, Math.min(w / SCREEN_W,
                                                    Math.max(room / SCREEN_H, MIN_SCALE)));
  const at = (room, top, button) => {
    const scale = scaleFor(room);
    const y = top + Math.max(0, (room - SCREEN_H * scale) / 2);
    return { scale: scale, left: (w - SCREEN_W * scale) / 2, top: y,
             bottom: y + SCREEN_H * scale, button: button };
  };
  const full = at(h, 0, null);
  if (full.left >= SIDE) {
    return { ...full, button: { beside: true, left: full.left + SCREEN_W * full.scale + 12,
                                top: full.top + 12 } };
  }
  const rows = w >= ONE_ROW ? 1 : 2;
  const band = BAND * rows;
  const room = full.top >= band ? full : at(Math.max(1, h - band), band, null);
  return { ...room, button: { beside: false, rows, right: Math.max(8, room.left + 8),
                              top: room.top - band + 6 } };
}

// A press at page point (cx, cy) in screen units, clamped to the screen as the window does.
export function pressPoint(place, cx, cy) {
  const clamp = (v, hi) => Math.min(hi, Math.max(0, v));
  return {
    x: clamp((cx - place.left) / place.scale, SCREEN_W),
    y: clamp((cy - place.top) / place.scale, SCREEN_H),
  };
}

// The CSS transform that lays an element of screen units over the screen at `place`.
export function stageTransform(place) {
  return 'translate(' + place.left + 'px,' + place.top + 'px) scale(' + place.scale + ')';
}

// The vertical measures of a text size in pixels, rounded up as the window's SDL_ttf rounds
// them: the ascent, the height from ascender to descender, the skip from line to line.
export function lineMetrics(size, metrics) {
  const m = metrics || DEFAULT_METRICS;
  const k = size / m.unitsPerEm;
  return {
    ascent: Math.ceil(m.ascender * k),
    height: Math.ceil((m.ascender - m.descender) * k),
    skip: Math.ceil((m.ascender - m.descender + m.lineGap) * k),
  };
}

// The lines of a text: "\r\n" (or a lone "\n") starts a new one, stray "\r" are dropped.
export function splitLines(text) {
  return text.replace(/\r/g, '').split('\n');
}

// The baselines of each line of a text drawn with its first line's middle at y.
export function baselines(text, size, y, metrics) {
  const lm = lineMetrics(size, metrics);
  const top = y - lm.height / 2;
  return splitLines(text).map((line, i) => ({ line: line, y: top + i * lm.skip + lm.ascent }));
}
