// The beat: app frames by the clock, 30 a second, counted by the app and run only when something
// is due (a press, a timer's frame, an answer). Each task runs the frames due now and says when
// the next one is (web/main.cpp, vantor_web_tick): the page sets one timer for it, or none when
// nothing is due, so an idle screen costs the page nothing at all. A timer still fires while the
// page is hidden (the browser lets it run at least about once a second there), so a rest keeps
// its time and ends on time (and its cue comes within a second of its end); the frames missed
// are counted on return. A catch-up cut into
// slices asks for its next slice at once, as a task of its own.
import { app, page } from './state.js';

let timer = 0;
let due = Infinity;  // when the timer set fires, performance.now() time
function run() {
  timer = 0;
  due = Infinity;
  if (app.stopped) return;
  page.beatTasks = (page.beatTasks || 0) + 1;  // the browser checks count them
  const wait = app.module._vantor_web_tick(performance.now());
  if (wait >= 0) schedule(wait);
}
function schedule(wait) {
  const at = performance.now() + wait;
  if (timer && at >= due) return;
  if (timer) clearTimeout(timer);
  due = at;
  timer = setTimeout(run, wait);
}
// Something is due now: a press (its frame runs in this very task), the page shown again.
export function wake() {
  if (timer) {
    clearTimeout(timer);
    timer = 0;
    due = Infinity;
  }
  run();
}
// The app queued something from inside its own call: a task as soon as this one ends.
export function wakeSoon() {
  schedule(0);
}
export const beatIdle = () => timer === 0 || due - performance.now() > 100;
export function startBeat() {
  run();  // the first frame at once
}
