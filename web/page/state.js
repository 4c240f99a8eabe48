// What the page's modules share: `page`, the object the C++ backend calls
// (platform/web/web_library.js finds it as window.VantorPage) and the browser checks read; the
// running wasm module; and two small helpers. Nothing here touches the browser when imported.

// The bridge's functions, and what the checks read: counters and the last paint. Read by the
// checks, never changed by them.
export const page = {};

// The wasm module (emscripten's Module) once it booted, and whether the app has started.
// `stopped`: another copy took over this page, whose app runs no more.
export const app = { module: null, started: false, stopped: false };

export const $ = (id) => document.getElementById(id);

export const mark = (name) => {
  if (typeof performance !== 'undefined' && performance.mark) performance.mark(name);
};

// Asks the app to paint its frame again (an image arrived, the canvas changed) once it runs.
export function repaint() {
  if (app.started) app.module._vantor_web_repaint();
}

// The page loads itself again within the same visit (a restored backup, say): the start that
// follows is no launch (web/page/main.js).
export const CONTINUES = 'vantor-chest-workout-continues';
export function continueVisit() {
  try {
    sessionStorage.setItem(CONTINUES, '1');
  } catch (e) { /* the next start counts as a launch */ }
  location.reload();
}
