// The beat: 30 app frames a second by the clock. While the screen changes, each frame runs in
// an animation frame, so what it paints lands on the display's next refresh; once nothing has
// been painted for a second, the frames run on a plain timer instead, since an animation-frame
// loop alone keeps the browser producing frames (about 9 % of a core in headless Chromium
// here) while a timer costs almost nothing. A paint, a press or the page coming back brings the
// animation frames back. Hidden, the browser runs no animation frame, so the beat runs on timers
// alone, which the browser lets fire about once a second: a rest keeps time and ends on time
// (each timer runs the frames due by the clock), and its cue comes within a second of its end.
import { app, page } from './state.js';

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
  if (quietFrames < IDLE_FRAMES && !document.hidden) {
    // Wake a little before the frame is due and let the animation frame land on it.
    if (wait > 14) {
      timer = setTimeout(() => {
        timer = 0;
        if (document.hidden) {
          tick();  // hidden meanwhile: no animation frame would come
        } else {
          pendingFrame = requestAnimationFrame(tick);
        }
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
  if (app.stopped) return;  // another copy took over
  const now = performance.now();
  app.module._vantor_web_tick(now);
  beatFrames = Math.max(beatFrames + 1, Math.floor((now - beatStart) / FRAME_MS) + 1);
  const paints = page.paintCount || 0;
  quietFrames = paints !== lastPaints ? 0 : quietFrames + 1;
  lastPaints = paints;
  schedule();
}
// Back to animation frames at once (a press, the page shown again).
export function wake() {
  quietFrames = 0;
  if (timer) {
    clearTimeout(timer);
    timer = 0;
  }
  if (!pendingFrame) pendingFrame = requestAnimationFrame(tick);
}
export const beatIdle = () => quietFrames >= IDLE_FRAMES;
// Hidden: an animation frame waiting would never come, so a timer takes its place.
function hide() {
  if (!document.hidden || !pendingFrame) return;
  cancelAnimationFrame(pendingFrame);
  pendingFrame = 0;
  schedule();
}
export function startBeat() {
  document.addEventListener('visibilitychange', hide);
  beatStart = performance.now() - FRAME_MS;
  tick();  // the first frame at once, not at the next animation frame
}
