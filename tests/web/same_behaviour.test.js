// The wasm build behaves as the native one: vantor-sim under node prints the same bytes and
// leaves the same data folder for the repository's scripted session and for seeded random walks,
// and the real-number conversions print the same table.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { ROOT, NATIVE, WEB, NODE_FLAGS, freshDir, run, runSim, readFolder, generator } =
  require('./support');

// Runs `script` through both builds from empty data folders and asserts every byte alike.
function bothAlike(script, args, label) {
  const results = {};
  for (const build of ['native', 'wasm']) {
    const dir = freshDir(build);
    const r = runSim(build, script, ['--data-dir', dir, ...args]);
    results[build] = { r, files: readFolder(dir) };
    fs.rmSync(dir, { recursive: true, force: true });
  }
  const { native, wasm } = results;
  assert.strictEqual(wasm.r.status, native.r.status, label + ': exit status');
  assert.strictEqual(wasm.r.stdout, native.r.stdout, label + ': output');
  assert.strictEqual(wasm.r.stderr, native.r.stderr, label + ': warnings');
  assert.deepStrictEqual(wasm.files, native.files, label + ': data folder');
  return native;
}

test('the golden session prints the golden transcript in both builds', () => {
  const golden = path.join(ROOT, 'tests', 'data', 'golden');
  const script = fs.readFileSync(path.join(golden, 'session.sim'), 'latin1') +
                 fs.readFileSync(path.join(golden, 'reset.sim'), 'latin1');
  const native = bothAlike(script, ['--clock', '2026-03-05T07:30:00', '--seed', '7'], 'golden');
  assert.strictEqual(native.r.stdout, fs.readFileSync(path.join(golden, 'transcript.txt'), 'latin1'));
});

// Presses mostly on the app's bands (so walks go deep into the flows), some anywhere.
const XS = [320, 320, 320, 115, 535, 200, 500, 140, 220, 540];
const YS = [640, 700, 750, 780, 850, 857, 900, 430, 600, 650, 660, 670, 675, 980, 1100];

function walk(seed, lines) {
  const g = generator(seed);
  const out = [];
  for (let i = 0; i < lines; i++) {
    const r = g.next();
    if (r < 0.45) {
      out.push(g.next() < 0.8 ? `press ${g.pick(XS)} ${g.pick(YS)}`
                              : `press ${g.int(-20, 660)} ${g.int(-20, 1150)}`);
    } else if (r < 0.75) {
      out.push(`frames ${g.pick([1, 2, 5, 16, 20, 31, 100, 1900, 3700])}`);
    } else if (r < 0.83) {
      out.push(`answer ${g.pick([0, 1, 3, 7, 12, 25, 40, 9999, -5, 123456])}`);
    } else if (r < 0.86) {
      out.push('cancel');
    } else if (r < 0.89) {
      out.push('dismiss');
    } else if (r < 0.92) {
      out.push('social ' + g.pick(['IDLE', 'PROCESSING', 'AUTHORISED', 'DENIED', 'FAILED', 'ODD']));
    } else if (r < 0.94) {
      out.push('social-result ' + g.pick(['ok', 'fail']));
    } else if (r < 0.96) {
      out.push('interstitial ' + g.pick(['Ready', 'Loading', 'Shown', 'None']));
    } else if (r < 0.98) {
      out.push('show');
    } else {
      out.push('state');
    }
  }
  return out.join('\n') + '\nshow\nstate\n';
}

for (const seed of [1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233]) {
  test(`seeded random walk ${seed} is alike in both builds`, () => {
    const day = String(1 + (seed % 28)).padStart(2, '0');
    const hour = String(seed % 24).padStart(2, '0');
    bothAlike(walk(seed, 400), ['--clock', `2026-0${1 + (seed % 9)}-${day}T${hour}:17:43`,
                                '--seed', String(seed * 7919)], 'walk ' + seed);
  });
}

test('the real-number table is alike in both builds', () => {
  const native = run(path.join(NATIVE, 'real_text_table'), []);
  const wasm = run(process.execPath, [...NODE_FLAGS, path.join(WEB, 'real_text_table.js')]);
  assert.strictEqual(native.status, 0);
  assert.strictEqual(wasm.status, 0);
  assert.ok(native.stdout.length > 1e6, 'a large table');
  assert.ok(native.stdout.equals(wasm.stdout), 'byte for byte');
});
