// The page's own arithmetic, run in node: where the screen sits in any viewport, where a press
// lands, where text lines go (as the window's SDL_ttf places them), the date-time value, the
// number field's rule, which clicks an overlay refuses, what the live region says, and the image
// files.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
// The page's modules are ES modules: loaded once, before the cases run.
let page;
test.before(async () => {
  const modules = await Promise.all(['layout', 'assets', 'access', 'services']
    .map((name) => import('../../web/page/' + name + '.js')));
  page = Object.assign({}, ...modules);
});

test('the screen is letterboxed in any viewport and presses in the bars land on its edge', () => {
  const cases = [
    // viewport     scale        left          top
    [[640, 1136], [1, 0, 0]],
    [[390, 844], [390 / 640, 0, (844 - 1136 * 390 / 640) / 2]],    // a tall phone: bars above and below
    [[1280, 800], [800 / 1136, (1280 - 640 * 800 / 1136) / 2, 0]],  // a wide window: bars at the sides
  ];
  for (const [[w, h], [scale, left, top]] of cases) {
    const p = page.layout(w, h);
    assert.ok(Math.abs(p.scale - scale) < 1e-9 && Math.abs(p.left - left) < 1e-9 &&
              Math.abs(p.top - top) < 1e-9, `${w}x${h}`);
  }
  const tall = page.layout(390, 844);
  assert.deepStrictEqual(page.pressPoint(tall, 195, 422), { x: 320, y: 568 });
  assert.deepStrictEqual(page.pressPoint(tall, 195, 2), { x: 320, y: 0 });
  assert.deepStrictEqual(page.pressPoint(tall, 195, 843), { x: 320, y: 1136 });
  const wide = page.layout(1280, 800);
  assert.deepStrictEqual(page.pressPoint(wide, 1, 400).x, 0);
  assert.deepStrictEqual(page.pressPoint(wide, 1279, 400).x, 640);
});

test('the Your data button has room outside the screen in every viewport', () => {
  // Beside the screen where a side has room; else in the band above it, the screen made
  // smaller where the viewport has no band to spare; never over the screen, never wider than
  // the viewport (a screen taller than the viewport scrolls the page, vertically).
  for (const [w, h, beside] of [[1280, 800, true], [390, 844, false], [360, 640, false],
                                [640, 1136, false], [800, 1136, false]]) {
    const p = page.pageLayout(w, h);
    assert.strictEqual(p.button.beside, beside, `${w}x${h}`);
    if (beside) {
      assert.ok(p.button.left >= p.left + page.SCREEN_W * p.scale, `${w}x${h}`);
    } else {
      assert.ok(p.top >= page.BAND && p.button.top >= 0 && p.button.top + 36 <= p.top, `${w}x${h}`);
    }
    assert.ok(p.left >= 0 && p.left + page.SCREEN_W * p.scale <= w + 1e-9, `${w}x${h}`);
    assert.strictEqual(p.bottom, p.top + page.SCREEN_H * p.scale, `${w}x${h}`);
  }
  // Where the band is there already, the screen stays as large as it fits.
  assert.deepStrictEqual(page.pageLayout(390, 844).scale, page.layout(390, 844).scale);
});

// The browser's zoom at z makes a w x h window a viewport of w/z x h/z CSS pixels, each z device
// pixels: the screen grows with z until it fills the width, and scrolls rather than shrinks.
test('the browser\'s zoom enlarges the screen until it fills the window\'s width', () => {
  const drawn = (z) => page.pageLayout(1280 / z, 800 / z).scale * z;  // device pixels a unit
  assert.ok(drawn(2) >= 1.8 * drawn(1), `${drawn(2)} against ${drawn(1)}`);
  assert.ok(Math.abs(drawn(4) * page.SCREEN_W - 1280) < 1e-6, 'fills the width at 400 %');
  assert.ok(drawn(4) > drawn(2) && drawn(2) > drawn(1));
  assert.ok(page.pageLayout(1280 / 2, 800 / 2).bottom > 800 / 2, 'taller than the viewport');
});

test('text lines are measured as SDL_ttf measures DejaVu Sans', () => {
  // size: ascent, height, line skip (TTF_FontAscent, TTF_FontHeight, TTF_FontLineSkip)
  const sdl = { 16: [15, 19, 19], 20: [19, 24, 24], 28: [26, 33, 33], 38: [36, 45, 45],
                60: [56, 70, 70], 110: [103, 129, 129] };
  for (const [size, [ascent, height, skip]] of Object.entries(sdl)) {
    assert.deepStrictEqual(page.lineMetrics(Number(size)), { ascent, height, skip }, 'size ' + size);
  }
  // y is the middle of the first line; "\r\n" starts the next one a line skip lower.
  assert.deepStrictEqual(page.baselines('Set 1\r\nof 3', 20, 100, null),
                         [{ line: 'Set 1', y: 100 - 12 + 19 }, { line: 'of 3', y: 100 - 12 + 19 + 24 }]);
  assert.deepStrictEqual(page.splitLines('a\r\nb\nc\r'), ['a', 'b', 'c']);
});

test('the local date-time value counts days from 1899-12-30 with the time as the fraction', () => {
  assert.strictEqual(page.localNow(new Date(2026, 2, 5, 7, 30, 0)), 46086 + 7.5 / 24);
  assert.strictEqual(page.localNow(new Date(1899, 11, 30, 0, 0, 0)), 0);
});

// The typed-text table the window's field is held to as well (tests/sdl): the same answers.
test('the number field takes an optional minus sign and digits, and nothing else', () => {
  const table = fs.readFileSync(path.join(__dirname, '..', 'data', 'number_field.tsv'), 'utf8');
  let rows = 0;
  for (const line of table.split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [typed, answer] = line.split('\t');
    assert.strictEqual(page.wholeNumber(typed, 0, 9999), answer === 'refused' ? null : Number(answer),
                       JSON.stringify(typed));
    rows++;
  }
  assert.ok(rows > 0);
});

// Which clicks an overlay must not take: the one that follows the touch that opened it, and a
// double tap's second tap; keys and later presses it takes.
test('an overlay takes no click of a press that began before it or doubled the opening tap', () => {
  const shownAt = 1000;
  const opening = { time: 980, type: 'touch' };
  const cases = [
    // detail, the click's press, the last press on the screen, stray
    [1, opening, opening, true],                             // the opening tap's own click
    [1, { time: 1150, type: 'touch' }, opening, true],       // a double tap's second tap
    [1, { time: 1600, type: 'touch' }, opening, false],      // a tap meant for the overlay
    [1, { time: 1150, type: 'mouse' }, opening, false],      // mouse clicks are never doubled
    [0, opening, opening, false],                            // Enter, Space, a screen reader
    [1, { time: 1100, type: 'touch' }, { time: 100, type: 'touch' }, false],  // shown by itself
  ];
  for (const [detail, down, screenDown, stray] of cases) {
    assert.strictEqual(page.strayClick(detail, down, screenDown, shownAt), stray,
                       JSON.stringify([detail, down, screenDown]));
  }
});

test('an image frame is its framed file where there is one, else the plain file, else the file it is the same as', () => {
  const files = ['easy_f0.svg', 'easy_f1.svg', 'done.svg', 'hard_f0.svg', 'just_right.svg'];
  const sameAs = { 'hard_f0.svg': 'easy_f0.svg', 'just_right.svg': 'done.svg' };
  const cases = [
    // name          frame  file
    ['easy', 1, 'easy_f1.svg'],
    ['done', 0, 'done.svg'],
    ['done', 3, 'done.svg'],
    ['missing', 0, null],
    ['hard', 0, 'easy_f0.svg'],
    ['hard', 1, null],
    ['just_right', 2, 'done.svg'],
    ['constructor', 0, null],  // a name is never read as one of the object's own properties
  ];
  for (const [name, frame, file] of cases) {
    assert.strictEqual(page.imageFile(files, name, frame, sameAs), file, name + ':' + frame);
  }
});

// The built site (bash scripts/run-web.sh --build): each image the app may draw is a file of
// the offline copy, and no two of its image files are alike.
test('every image of the build is a file of its offline copy, each picture once', () => {
  const dist = path.join(__dirname, '..', '..', 'build', 'web', 'dist');
  const table = JSON.parse(/const ASSETS = (\{.*\});/.exec(
    fs.readFileSync(path.join(dist, 'page', 'assets.js'), 'utf8'))[1]);
  const offline = JSON.parse(/const FILES = (\{.*\});/.exec(
    fs.readFileSync(path.join(dist, 'sw.js'), 'utf8'))[1]);
  const missing = table.images.map((f) => page.imageFile(table.images, f.slice(0, -4), 0, table.sameAs))
    .filter((f) => !offline['images/' + f]);
  assert.deepStrictEqual(missing, []);
  assert.ok(Object.keys(table.sameAs).length > 0, 'the build has images drawn under several names');
  const bodies = new Map();
  for (const rel of Object.keys(offline).filter((f) => /^images\/[^.]+\.svg$/.test(f))) {
    const body = fs.readFileSync(path.join(dist, rel), 'utf8');
    assert.ok(!bodies.has(body), rel + ' is ' + bodies.get(body));
    bodies.set(body, rel);
  }
});
