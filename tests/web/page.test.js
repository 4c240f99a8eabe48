// The page's own arithmetic, run in node: where the screen sits in any viewport, where a press
// lands, where text lines go (as the window's SDL_ttf places them), the
// date-time value, the number field's cleaning and the image files.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
// The page's modules are ES modules: loaded once, before the cases run.
let page;
test.before(async () => {
  const modules = await Promise.all(['layout', 'assets', 'overlays', 'services']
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

test('the number field holds digits only, without leading zeros, at most the largest number', () => {
  const cases = [['12', '12'], ['0', '0'], ['007', '7'], ['1a2', '12'], ['', ''], ['-5', '5'],
                 ['9999', '9999'], ['10000', '9999'], ['12345678901', '9999'], ['00', '0']];
  for (const [typed, kept] of cases) assert.strictEqual(page.cleanNumber(typed, 9999), kept, typed);
});

test('an image frame is its framed file where there is one, else the plain file', () => {
  const files = ['easy_f0.svg', 'easy_f1.svg', 'done.svg'];
  assert.strictEqual(page.imageFile(files, 'easy', 1), 'easy_f1.svg');
  assert.strictEqual(page.imageFile(files, 'done', 0), 'done.svg');
  assert.strictEqual(page.imageFile(files, 'done', 3), 'done.svg');
  assert.strictEqual(page.imageFile(files, 'missing', 0), null);
});
