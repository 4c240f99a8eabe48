#!/usr/bin/env node
// What the build's files weigh as a host sends them, part by part: each file's brotli copy
// beside it in dist/ where it has one (what web/serve.js sends), else the file (WOFF2 and PNG,
// compressed already). The first visit's bytes on the wire, measured, are in first_frame.js.
'use strict';
const fs = require('fs');
const path = require('path');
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
    else if (!/\.(br|gz)$/.test(rel)) files.push(rel);
  }
};
walk('');
const sent = (f, body) => (fs.existsSync(path.join(DIST, f + '.br'))
  ? fs.statSync(path.join(DIST, f + '.br')).size : body.length);
let total = 0;
let totalRaw = 0;
console.log('part                          files      bytes      sent');
for (const [name, test] of parts) {
  let raw = 0;
  let gz = 0;
  let n = 0;
  for (const f of files.filter(test)) {
    const body = fs.readFileSync(path.join(DIST, f));
    raw += body.length;
    gz += sent(f, body);
    n++;
  }
  total += gz;
  totalRaw += raw;
  console.log(name.padEnd(28), String(n).padStart(6), String(raw).padStart(10), String(gz).padStart(9));
  if (name === 'JavaScript') {
    for (const f of files.filter(test)) {
      const body = fs.readFileSync(path.join(DIST, f));
      console.log('  ' + f.padEnd(34), String(body.length).padStart(10), String(sent(f, body)).padStart(9));
    }
  }
}
console.log('total'.padEnd(28), String(files.length).padStart(6), String(totalRaw).padStart(10),
            String(total).padStart(9));
