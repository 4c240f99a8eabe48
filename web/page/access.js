// The screen for people who do not see the canvas or use no pointer: the app describes each
// screen (its title, its texts in reading order, its buttons with their bands), and this lays
// real, transparent <button>s exactly over the bands, in reading order, with the texts as
// visually hidden words under a heading. A button's activation (Enter, Space, a screen reader's
// action) is one press at its band's centre through the same path as a tap, so the app's
// arming and bands decide as ever. Pointers pass through the buttons to the canvas, where a tap
// presses where the finger is. Changes a listener must hear go to one polite live region, the
// document's title follows the screen, and a new screen takes the focus to its heading.
//
// One tap is one press: the overlays take no pointer press that began before they were shown,
// nor a touch that follows the press which opened them as a double tap's second tap does.
import { stageTransform } from './layout.js';
import { $, app, page } from './state.js';

// [SECTION] The number field's rule, as the window's (platform/shared/number_field.hpp): an
// optional minus sign and digits, blanks around them or none, nothing else; the number kept in
// [min, max].
export const WHOLE_NUMBER_HINT = 'Type a whole number, such as 12 or -5.';

export function wholeNumber(text, min, max) {
  const m = /^[ \t]*(-?)([0-9]+)[ \t]*$/.exec(String(text));
  if (!m) return null;
  // Digits past the range's reach only push further out.
  const digits = m[2].replace(/^0+(?=\d)/, '');
  const magnitude = digits.length > 12 ? 1e12 : Number(digits);
  const value = m[1] ? -magnitude : magnitude;
  return Math.min(Math.max(min, max), Math.max(min, value));
}

// [SECTION] What is announced, from one description to the next: the rest's seconds at 30, 10
// and each of the last 5, the end of a rest, a new set with its repetitions, and the words of
// an outcome screen after feedback.
const OUTCOMES = ['Done for Today', 'Level Complete', 'Program Complete'];
const REST_SECONDS = new Set([30, 10, 5, 4, 3, 2, 1]);

export function announcement(before, now) {
  if (!now) return '';
  const newScreen = !before || before.screen !== now.screen;
  const words = now.texts.join(' ');
  if (now.title === 'Rest') {
    const seconds = Number(now.texts.find((t) => /^\d+$/.test(t)));
    const was = before && before.screen === now.screen
      ? Number(before.texts.find((t) => /^\d+$/.test(t))) : NaN;
    if (REST_SECONDS.has(seconds) && seconds !== was) {
      return seconds + (seconds === 1 ? ' second' : ' seconds') + ' of rest left';
    }
    return '';
  }
  if (!newScreen) return '';
  if (now.title === 'Set') {
    return (before && before.title === 'Rest' ? 'The rest is over. ' : '') + words;
  }
  if (OUTCOMES.includes(now.title)) return words;
  return '';
}

// [SECTION] The layer over the canvas

let shown = null;  // the last description
let live = null;
let liveClear = 0;

function say(text) {
  if (!text) return;
  live = live || $('access-live');
  // A repeated text is still news: the region is emptied first, then filled a moment later.
  live.textContent = '';
  clearTimeout(liveClear);
  liveClear = setTimeout(() => { live.textContent = text; }, 50);
}

export function placeAccess(place) {
  const layer = $('access-buttons');
  if (layer) layer.style.transform = stageTransform(place);
}

function buttonAt(layer, i) {
  let b = layer.children[i];
  if (b) return b;
  b = document.createElement('button');
  b.type = 'button';
  b.className = 'access-button';
  const name = document.createElement('span');
  name.className = 'visually-hidden';
  b.appendChild(name);
  b.addEventListener('click', (e) => {
    e.preventDefault();
    const d = shown && shown.buttons[Number(b.dataset.index)];
    if (!d || !app.started) return;
    page.accessPresses = (page.accessPresses || 0) + 1;
    app.module._vantor_web_press(d.cx, d.cy);
    if (page.wake) page.wake();
  });
  layer.appendChild(b);
  return b;
}

function anyDialogOpen() {
  return document.querySelector('dialog[open]') !== null;
}

// Sets what differs only: a write of the same value still costs the browser a style and
// layout pass, once a second during a rest.
function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}
function setStyle(node, name, value) {
  if (node.style[name] !== value) node.style[name] = value;
}
function setAttribute(node, name, value) {
  if (value === null) {
    if (node.hasAttribute(name)) node.removeAttribute(name);
  } else if (node.getAttribute(name) !== value) {
    node.setAttribute(name, value);
  }
}

// Lays the description out; called by the C++ backend whenever it changes.
export function describe(d) {
  const before = shown;
  shown = d;
  page.described = d;
  const newScreen = !before || before.screen !== d.screen;
  if (document.title !== d.windowTitle) document.title = d.windowTitle;
  const heading = $('access-title');
  setText(heading, d.title);
  const texts = $('access-texts');
  while (texts.children.length > d.texts.length) texts.lastChild.remove();
  d.texts.forEach((t, i) => setText(texts.children[i] ||
                                    texts.appendChild(document.createElement('p')), t));
  const layer = $('access-buttons');
  // A button keeps its element (and so the focus) while the screen stays; a new screen's come
  // fresh.
  if (newScreen) layer.textContent = '';
  while (layer.children.length > d.buttons.length) layer.lastChild.remove();
  d.buttons.forEach((bd, i) => {
    const b = buttonAt(layer, i);
    if (b.dataset.index !== String(i)) b.dataset.index = String(i);
    setText(b.firstChild, bd.name);
    setStyle(b, 'left', bd.x0 + 'px');
    setStyle(b, 'top', bd.y0 + 'px');
    setStyle(b, 'width', (bd.x1 - bd.x0) + 'px');
    setStyle(b, 'height', (bd.y1 - bd.y0) + 'px');
    setAttribute(b, 'aria-disabled', bd.armed ? null : 'true');
    setAttribute(b, 'aria-pressed', bd.selected === undefined ? null
                                    : bd.selected ? 'true' : 'false');
  });
  if (newScreen && !anyDialogOpen()) heading.focus({ preventScroll: true });
  say(announcement(before, d));
}

// An overlay has closed and none follows: the focus, which went back to where it was before
// the overlay (perhaps a button of a screen since gone), goes to the screen's heading.
export function afterOverlays() {
  // The browser puts the focus back once the dialog has closed: looked at after that.
  setTimeout(() => {
    if (anyDialogOpen()) return;
    const focused = document.activeElement;
    if (!focused || focused === document.body || !focused.isConnected || focused.closest('dialog')) {
      $('access-title').focus({ preventScroll: true });
    }
  }, 0);
}

// Arrow keys move over the buttons as Tab does; Home and End go to the first and last.
function arrows(e) {
  const layer = $('access-buttons');
  const buttons = Array.from(layer.children);
  const at = buttons.indexOf(document.activeElement);
  if (at < 0 || buttons.length === 0) return;
  let to = -1;
  if (e.key === 'ArrowDown' || e.key === 'ArrowRight') to = (at + 1) % buttons.length;
  if (e.key === 'ArrowUp' || e.key === 'ArrowLeft') to = (at + buttons.length - 1) % buttons.length;
  if (e.key === 'Home') to = 0;
  if (e.key === 'End') to = buttons.length - 1;
  if (to < 0) return;
  e.preventDefault();
  buttons[to].focus();
}

// [SECTION] One tap, one press

// Two taps closer than this are a double tap: a second tap of a press that opened an overlay
// does not answer it.
const DOUBLE_TAP_MS = 500;
let lastDown = null;         // the last pointer press anywhere: { time, type }
let lastScreenDown = null;   // the last one on the screen (the canvas)

function watchPointers() {
  document.addEventListener('pointerdown', (e) => {
    lastDown = { time: e.timeStamp, type: e.pointerType };
    if (e.target && e.target.id === 'screen') lastScreenDown = lastDown;
  }, true);
}

// Whether a click on an overlay shown at `shownAt` comes of a press it must not take.
export function strayClick(detail, down, screenDown, shownAt) {
  if (detail === 0 || !down) return false;  // a key or an assistive tool's action
  if (down.time < shownAt) return true;     // the press began before the overlay showed
  return down.type !== 'mouse' && screenDown !== null && screenDown.time < shownAt &&
         down.time - screenDown.time < DOUBLE_TAP_MS;
}

// The overlay `dialog` has just been shown: from now on its clicks are filtered.
export function overlayShown(dialog) {
  dialog.dataset.shownAt = String(performance.now());
  if (dialog.dataset.guarded) return;
  dialog.dataset.guarded = '1';
  dialog.addEventListener('click', (e) => {
    if (strayClick(e.detail, lastDown, lastScreenDown, Number(dialog.dataset.shownAt))) {
      e.preventDefault();
      e.stopImmediatePropagation();
      page.strayClicks = (page.strayClicks || 0) + 1;
    }
  }, true);
}

export function initAccess() {
  watchPointers();
  $('access-buttons').addEventListener('keydown', arrows);
}
