#!/usr/bin/env node
// What the first load transfers, gzipped (level 9), part by part: the page's own files, the
// service worker caches every file of the build on that first visit, so every file counts.
// Goal: under 400 KB in all.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { DIST } = require('./common');

const parts = [
  ['wasm', (f) => f.endsWith('.wasm')],
  ['JavaScript', (f) => f.endsWith('.js')],
  ['page (HTML, CSS, manifest)', (f) => /\.(html|css|webmanifest)$/.test(f)],
  ['fonts (WOFF2)', (f) => f.endsWith('.woff2')],
  ['images (SVG)', (f) => f.startsWith('images/')],
  ['icons', (f) => f.startsWith('icons/')],
];
const files = [];
const walk = (sub) => {
  for (const e of fs.readdirSync(path.join(DIST, sub), { withFileTypes: true })) {
    const rel = path.posix.join(sub, e.name);
    if (e.isDirectory()) walk(rel);
    else files.push(rel);
  }
};
walk('');
let total = 0;
let totalRaw = 0;
console.log('part                          files      bytes   gzipped');
for (const [name, test] of parts) {
  let raw = 0;
  let gz = 0;
  let n = 0;
  for (const f of files.filter(test)) {
    const body = fs.readFileSync(path.join(DIST, f));
    raw += body.length;
    // WOFF2 and PNG are compressed already; servers send them as they are.
    gz += /\.(woff2|png)$/.test(f) ? body.length : zlib.gzipSync(body, { level: 9 }).length;
    n++;
  }
  total += gz;
  totalRaw += raw;
  console.log(name.padEnd(28), String(n).padStart(6), String(raw).padStart(10), String(gz).padStart(9));
  if (name === 'JavaScript') {
    for (const f of files.filter(test)) {
      const body = fs.readFileSync(path.join(DIST, f));
      console.log('  ' + f.padEnd(34), String(body.length).padStart(10),
                  String(zlib.gzipSync(body, { level: 9 }).length).padStart(9));
    }
  }
}
console.log('total'.padEnd(28), String(files.length).padStart(6), String(totalRaw).padStart(10),
            String(total).padStart(9), total < 400 * 1024 ? '(under 400 KB)' : '(OVER 400 KB)');
