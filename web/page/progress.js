// "Your progress": a button of the page beside the app's screen (beside "Your data"), and the
// dialog it opens: the figures, where the person stands, a calendar of 16 weeks a page with the
// days trained, and a chart of the push-ups over the whole history. Everything it shows, the
// words included, comes from the C++ core (progress/progress_json.hpp) through the wasm; this
// module only lays it out as HTML and SVG. The pictures are hidden from screen readers, which
// read the same squares and bars, each with its words, as tables.
import { $, app, page } from './state.js';
import { BAND } from './layout.js';
import { openAfterLate } from './late.js';

const SVG = 'http://www.w3.org/2000/svg';
let opener = null;  // what had the focus when the dialog opened
let shownPage = 0;  // the calendar's page: 0 ends with today's week

// [SECTION] Building blocks

function element(tag, attributes, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function svgElement(tag, attributes, text) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

function view(calendarPage) {
  return JSON.parse(app.module.UTF8ToString(app.module._vantor_web_progress(calendarPage)));
}

// [SECTION] The parts of the dialog

function fillFigures(v) {
  const body = $('progress-figures').tBodies[0];
  body.replaceChildren(...v.figures.map((f) => {
    const row = element('tr');
    row.append(element('th', { scope: 'row' }, f.label), element('td', {}, f.value));
    return row;
  }));
  $('progress-standing').replaceChildren(...v.standing.map((line) => element('li', {}, line)));
}

// The calendar's squares: a column a week, Monday at the top; the month's name over the week
// it starts in, every other day's name at the left.
const CELL = 13;
const GAP = 3;
const LEFT = 30;
const TOP = 16;

function drawCalendar(c, legend, words) {
  const svg = $('progress-calendar');
  const width = LEFT + c.weeks * (CELL + GAP);
  const height = TOP + 7 * (CELL + GAP);
  svg.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
  const parts = [];
  c.rows.forEach((label, row) => {
    if (label) {
      parts.push(svgElement('text', { x: 0, y: TOP + row * (CELL + GAP) + CELL - 2,
                                      class: 'progress-label' }, label));
    }
  });
  for (const m of c.months) {
    parts.push(svgElement('text', { x: LEFT + m.week * (CELL + GAP), y: TOP - 5,
                                    class: 'progress-label' }, m.label));
  }
  c.cells.forEach((cell, i) => {
    const x = LEFT + Math.floor(i / 7) * (CELL + GAP);
    const y = TOP + (i % 7) * (CELL + GAP);
    const classes = ['progress-step-' + cell.step];
    if (cell.future) classes.push('progress-future');
    parts.push(svgElement('rect', { x, y, width: CELL, height: CELL, rx: 2,
                                    class: classes.join(' ') }));
    if (cell.next) parts.push(nextOutline(x, y));
    if (cell.today) parts.push(...todayRing(x, y));
  });
  svg.replaceChildren(...parts);

  // The same squares for screen readers: a row a weekday, a column a week.
  const table = $('progress-calendar-table');
  table.caption.textContent = 'Calendar, ' + c.words;
  const rows = [];
  for (let day = 0; day < 7; day++) {
    const row = element('tr');
    for (let week = 0; week < c.weeks; week++) {
      row.append(element('td', {}, c.cells[week * 7 + day].words));
    }
    rows.push(row);
  }
  table.tBodies[0].replaceChildren(...rows);

  $('progress-page-words').textContent = c.words;
  $('progress-earlier').disabled = c.page + 1 >= c.pages;
  $('progress-later').disabled = c.page === 0;
  $('progress-legend').replaceChildren(...legend.map((words, step) => {
    const item = element('li');
    const key = svgElement('svg', { viewBox: '0 0 13 13', width: 13, height: 13,
                                    'aria-hidden': 'true', focusable: 'false' });
    key.append(svgElement('rect', { x: 0, y: 0, width: CELL, height: CELL, rx: 2,
                                    class: 'progress-step-' + step }));
    item.append(key, document.createTextNode(' ' + words));
    return item;
  }), ...markKeys(words));
}

// Today's ring: a dark band with a light one inside it, seen on every step of colour.
function todayRing(x, y) {
  return [svgElement('rect', { x: x + 1, y: y + 1, width: CELL - 2, height: CELL - 2, rx: 1.5,
                               class: 'progress-today' }),
          svgElement('rect', { x: x + 2.5, y: y + 2.5, width: CELL - 5, height: CELL - 5, rx: 1,
                               class: 'progress-today-inner' })];
}

function nextOutline(x, y) {
  return svgElement('rect', { x: x - 1.5, y: y - 1.5, width: CELL + 3, height: CELL + 3, rx: 3,
                              class: 'progress-next' });
}

// The legend's keys of the two marks: today, the next training day.
function markKeys(words) {
  return [[todayRing(0, 0), words.today], [[nextOutline(0, 0)], words.next]].map(([mark, text]) => {
    const item = element('li');
    const key = svgElement('svg', { viewBox: '-2 -2 17 17', width: 15, height: 15,
                                    'aria-hidden': 'true', focusable: 'false' });
    key.append(svgElement('rect', { x: 0, y: 0, width: CELL, height: CELL, rx: 2,
                                    class: 'progress-step-0' }), ...mark);
    item.append(key, document.createTextNode(' ' + text));
    return item;
  });
}

// The chart: the bars on a date axis, the scale's top at the left.
const CHART_W = 400;
const CHART_H = 170;
const PLOT = { left: 34, right: 394, top: 12, bottom: 140 };

function drawChart(ch) {
  const svg = $('progress-chart');
  svg.setAttribute('viewBox', '0 0 ' + CHART_W + ' ' + CHART_H);
  const w = PLOT.right - PLOT.left;
  const h = PLOT.bottom - PLOT.top;
  const parts = [
    svgElement('line', { x1: PLOT.left, y1: PLOT.bottom, x2: PLOT.right, y2: PLOT.bottom,
                         class: 'progress-axis' }),
    svgElement('line', { x1: PLOT.left, y1: PLOT.top, x2: PLOT.right, y2: PLOT.top,
                         class: 'progress-grid' }),
  ];
  if (ch.bars.length) {
    parts.push(svgElement('text', { x: PLOT.left - 4, y: PLOT.top + 4, class: 'progress-label',
                                    'text-anchor': 'end' }, ch.topLabel));
    parts.push(svgElement('text', { x: PLOT.left - 4, y: PLOT.bottom, class: 'progress-label',
                                    'text-anchor': 'end' }, '0'));
  }
  for (const b of ch.bars) {
    // A bar keeps a sliver of gap to its neighbour and is never thinner than a line.
    const x0 = PLOT.left + b.x0 * w;
    const width = Math.max(1, (b.x1 - b.x0) * w * 0.8);
    const height = Math.max(1, b.height * h);
    parts.push(svgElement('rect', { x: x0, y: PLOT.bottom - height, width, height,
                                    class: 'progress-bar' }));
  }
  for (const t of ch.ticks) {
    const x = PLOT.left + t.x * w;
    parts.push(svgElement('line', { x1: x, y1: PLOT.bottom, x2: x, y2: PLOT.bottom + 5,
                                    class: 'progress-axis' }));
    parts.push(svgElement('text', { x, y: PLOT.bottom + 18, class: 'progress-label' }, t.label));
  }
  svg.replaceChildren(...parts);
  $('progress-chart-words').textContent = ch.words;
  const table = $('progress-chart-table');
  table.tBodies[0].replaceChildren(...ch.bars.map((b) => {
    const row = element('tr');
    row.append(element('td', {}, b.words));
    return row;
  }));
}

function fillUndated(lines) {
  $('progress-undated-section').hidden = lines.length === 0;
  $('progress-undated').replaceChildren(...lines.map((line) => element('li', {}, line)));
}

// The headings and buttons, named as the window names them.
function nameParts(v) {
  $('progress-title').textContent = v.title;
  for (const part of ['figures', 'standing', 'calendar', 'chart', 'undated']) {
    $('progress-' + part + '-title').textContent = v.words[part];
  }
  $('progress-earlier').textContent = v.words.earlier;
  $('progress-later').textContent = v.words.later;
  $('progress-close').textContent = v.words.close;
}

// Shows the view as the save file holds it now, its calendar on `calendarPage`.
function show(calendarPage) {
  const v = view(calendarPage);
  shownPage = v.calendar.page;
  nameParts(v);
  fillFigures(v);
  drawCalendar(v.calendar, v.legend, v.words);
  drawChart(v.chart);
  fillUndated(v.undated);
  page.progressShown = (page.progressShown || 0) + 1;
}

// [SECTION] Opening, paging, closing

// Opens the dialog, from the button beside the screen or from the data dialog.
// Its model comes from the wasm's later part: it opens once that is in (at once, but for a
// press within moments of the start).
export function openProgress() {
  const dialog = $('progress-dialog');
  if (dialog.open) return;
  opener = document.activeElement;
  openAfterLate(() => {
    if (dialog.open) return;
    show(0);
    dialog.showModal();
    $('progress-close').focus();
  });
}

function turn(by) {
  const before = shownPage;
  show(Math.max(0, shownPage + by));
  if (shownPage === before) return;
  // The button pressed may have just been disabled (the first or last page): the focus stays in
  // the calendar, on the other one.
  const pressed = $(by > 0 ? 'progress-earlier' : 'progress-later');
  (pressed.disabled ? $(by > 0 ? 'progress-later' : 'progress-earlier') : pressed).focus();
}

// Shows the button and wires the dialog; called once the app runs.
export function setUpProgress() {
  const dialog = $('progress-dialog');
  const button = $('your-progress');
  button.hidden = false;
  placeProgressButton();
  button.addEventListener('click', openProgress);
  $('progress-close').addEventListener('click', () => dialog.close());
  $('progress-earlier').addEventListener('click', () => turn(+1));
  $('progress-later').addEventListener('click', () => turn(-1));
  dialog.addEventListener('close', () => {
    (opener && opener.isConnected && opener.focus ? opener : button).focus();
  });
  // Page Up and Page Down turn the calendar's pages too, wherever the focus is in the dialog.
  dialog.addEventListener('keydown', (e) => {
    if (e.key === 'PageUp' || e.key === 'PageDown') {
      e.preventDefault();
      turn(e.key === 'PageUp' ? +1 : -1);
    }
  });
}

// Puts the button under "Your data" beside the screen or in a band of two rows above it, else
// to its left in the band (painting's place.button, layout.js).
export function placeProgressButton() {
  const at = page.place && page.place.button;
  const button = $('your-progress');
  const data = $('your-data');
  if (!at || !button) return;
  const under = at.beside || at.rows === 2;
  button.style.top = (at.top + (under ? BAND : 0)) + 'px';
  if (at.beside) {
    button.style.left = at.left + 'px';
    button.style.right = '';
  } else {
    button.style.left = '';
    button.style.right = (at.right + (under ? 0 : (data ? data.offsetWidth : 100) + 8)) + 'px';
  }
}
