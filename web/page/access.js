// The screen for people who do not see the canvas or use no pointer: the app describes each
// screen (its title, then its texts and buttons in one reading order, with the buttons' bands),
// and this lays them out in that order: real, transparent <button>s exactly over the bands and
// the texts as visually hidden words between them, under a heading over the title's place. A
// button's activation (Enter, Space, a screen reader's action) is one press at its band's
// centre through the same path as a tap, so the app's arming and bands decide as ever. Pointers
// pass through the buttons to the canvas, where a tap presses where the finger is. What the app
// announces (app/describe.hpp) goes to one polite live region, said once and then emptied; the
// document's title follows the screen; a new screen takes the focus to its heading, so the
// first Tab goes to its first button; and while a dialog shows, everything under it is inert.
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

// [SECTION] The layer over the canvas

let shown = null;  // the last description
let live = null;
let liveClear = 0;
let liveSet = 0;

// How long an announcement stays in the live region: long enough for a screen reader to have
// taken it, then it is gone, and nothing said stays to be read later.
export const LIVE_MS = 4000;

function emptyLive() {
  live = live || $('access-live');
  clearTimeout(liveSet);
  clearTimeout(liveClear);
  if (live.textContent !== '') live.textContent = '';
}

function say(text) {
  if (!text) return;
  emptyLive();
  // A repeated text is still news: the region is emptied first, then filled a moment later.
  liveSet = setTimeout(() => {
    live.textContent = text;
    liveClear = setTimeout(emptyLive, LIVE_MS);
  }, 50);
}

export function placeAccess(place) {
  const layer = $('access-layer');
  if (layer) layer.style.transform = stageTransform(place);
}

function buttonAt(layer, i) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'access-button';
  const name = document.createElement('span');
  name.className = 'visually-hidden';
  b.appendChild(name);
  b.addEventListener('click', (e) => {
    e.preventDefault();
    const d = shown && shown.items[Number(b.dataset.index)];
    if (!d || !app.started) return;
    page.accessPresses = (page.accessPresses || 0) + 1;
    app.module._vantor_web_press(d.cx, d.cy);
    if (page.wake) page.wake();
  });
  return b;
}

// The element item `i` of the screen is said by: kept while its kind is the same.
function elementFor(layer, i, isButton) {
  const had = layer.children[i];
  if (had && (had.tagName === 'BUTTON') === isButton) return had;
  let el;
  if (isButton) {
    el = buttonAt(layer, i);
  } else {
    el = document.createElement('p');
    el.className = 'visually-hidden';
  }
  if (had) {
    layer.replaceChild(el, had);
  } else {
    layer.appendChild(el);
  }
  return el;
}

// The dialogs that cover the screen: while one is open, the screen, its words and the page's
// own buttons are inert.
function anyDialogOpen() {
  return document.querySelector('dialog[open]') !== null;
}

// `closing`: a dialog about to close, which no longer counts, so that the focus can go back to
// where it was under it as the dialog closes.
export function coverScreen(closing = null) {
  const open = Array.from(document.querySelectorAll('dialog[open]'));
  const covered = open.some((d) => d !== closing);
  for (const id of ['access', 'stage', 'your-data']) {
    const el = $(id);
    if (el && el.inert !== covered) el.inert = covered;
  }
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
  // Nothing the last screen said stays readable on this one.
  if (newScreen) emptyLive();
  if (document.title !== d.windowTitle) document.title = d.windowTitle;
  const heading = $('access-title');
  setText(heading, d.title);
  const layer = $('access-items');
  // A button keeps its element (and so the focus) while the screen stays; a new screen's come
  // fresh.
  if (newScreen) layer.textContent = '';
  while (layer.children.length > d.items.length) layer.lastChild.remove();
  d.items.forEach((item, i) => {
    const isButton = item.text === undefined;
    const el = elementFor(layer, i, isButton);
    if (!isButton) {
      setText(el, item.text);
      return;
    }
    if (el.dataset.index !== String(i)) el.dataset.index = String(i);
    setText(el.firstChild, item.name);
    setStyle(el, 'left', item.x0 + 'px');
    setStyle(el, 'top', item.y0 + 'px');
    setStyle(el, 'width', (item.x1 - item.x0) + 'px');
    setStyle(el, 'height', (item.y1 - item.y0) + 'px');
    setAttribute(el, 'aria-disabled', item.armed ? null : 'true');
    // A choice (a level, a difficulty) is a radio button, checked when it is the one chosen.
    setAttribute(el, 'role', item.selected === undefined ? null : 'radio');
    setAttribute(el, 'aria-checked', item.selected === undefined ? null
                                     : item.selected ? 'true' : 'false');
  });
  if (newScreen && !anyDialogOpen()) heading.focus({ preventScroll: true });
  say(d.announce);
}

// An overlay has closed and none follows: the focus, which went back to where it was before
// the overlay (perhaps a button of a screen since gone), goes to the screen's heading.
export function afterOverlays() {
  // The browser puts the focus back once the dialog has closed: looked at after that.
  setTimeout(() => {
    coverScreen();
    if (anyDialogOpen()) return;
    const focused = document.activeElement;
    if (!focused || focused === document.body || !focused.isConnected || focused.closest('dialog')) {
      $('access-title').focus({ preventScroll: true });
    }
  }, 0);
}

// The page's own buttons beside or above the screen, in the document (so in the tab order) as
// they are drawn: top to bottom, then left to right, all before the screen's heading.
export function orderPageButtons(ids) {
  const buttons = ids.map((id) => $(id)).filter((b) => b);
  if (buttons.length < 2) return;
  const at = (b) => {
    const r = b.getBoundingClientRect();
    return [Math.round(r.top), Math.round(r.left)];
  };
  const drawn = buttons.slice().sort((a, b) => {
    const [ta, la] = at(a);
    const [tb, lb] = at(b);
    return ta - tb || la - lb;
  });
  for (let i = 1; i < drawn.length; i++) {
    if (drawn[i - 1].nextElementSibling !== drawn[i]) drawn[i - 1].after(drawn[i]);
  }
}

// Arrow keys move over the buttons as Tab does; Home and End go to the first and last.
function arrows(e) {
  const buttons = Array.from($('access-items').querySelectorAll('button'));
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
  // Whenever a dialog opens or closes, the screen under it is made inert or live again.
  new MutationObserver(() => coverScreen()).observe(document.body, {
    subtree: true, attributes: true, attributeFilter: ['open'],
  });
  $('access-items').addEventListener('keydown', arrows);
}
