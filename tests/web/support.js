// Shared by the web checks: where the two builds are, running a vantor-sim of either, reading a
// data folder whole, and the seeded generator the random walks are made from.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');
const NATIVE = path.resolve(process.env.VANTOR_NATIVE_BUILD || path.join(ROOT, 'build', 'release'));
const WEB = path.resolve(process.env.VANTOR_WEB_BUILD || path.join(ROOT, 'build', 'web'));
const NODE_FLAGS = ['--no-experimental-fetch'];

function freshDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'vantor-web-' + tag + '-'));
}

// Runs a program with `input` on its standard input; its status and what it wrote. Output goes
// to files, not pipes: a wasm program under node writes with blocking calls, and a full pipe
// would make it lose bytes.
function run(command, args, input) {
  const dir = freshDir('run');
  const out = fs.openSync(path.join(dir, 'out'), 'w');
  const err = fs.openSync(path.join(dir, 'err'), 'w');
  const r = spawnSync(command, args, { input: input || '', stdio: ['pipe', out, err] });
  fs.closeSync(out);
  fs.closeSync(err);
  const result = {
    status: r.status,
    stdout: fs.readFileSync(path.join(dir, 'out')),
    stderr: fs.readFileSync(path.join(dir, 'err')).toString(),
  };
  fs.rmSync(dir, { recursive: true, force: true });
  if (r.error) throw r.error;
  return result;
}

// Runs vantor-sim of one build (`native` or `wasm`) on `script`; its status, output and errors.
function runSim(build, script, args) {
  const r = build === 'wasm'
    ? run(process.execPath, [...NODE_FLAGS, path.join(WEB, 'vantor-sim.js'), ...args], script)
    : run(path.join(NATIVE, 'vantor-sim'), args, script);
  return { status: r.status, stdout: r.stdout.toString('latin1'), stderr: r.stderr };
}

// Every file below `dir`: relative name -> bytes (as latin1 text, so any byte compares).
function readFolder(dir) {
  const out = {};
  const walk = (sub) => {
    for (const entry of fs.readdirSync(path.join(dir, sub), { withFileTypes: true })) {
      const rel = path.join(sub, entry.name);
      if (entry.isDirectory()) walk(rel);
      else out[rel] = fs.readFileSync(path.join(dir, rel)).toString('latin1');
    }
  };
  walk('');
  return out;
}

// A small seeded generator (mulberry32): the same seed makes the same walk on every machine.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

module.exports = { ROOT, NATIVE, WEB, NODE_FLAGS, freshDir, run, runSim, readFolder, generator };
