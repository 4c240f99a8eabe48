#!/usr/bin/env node
// Serves a built web app folder on the loopback interface only.
//   node web/serve.js [DIR] [PORT]     (defaults: build/web/dist, 8080)
// Every response names its type (a wasm file must be application/wasm to stream-compile) and
// asks browsers to check back each time, so a new build is seen at once; the service worker keeps
// the offline copy.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.woff2': 'font/woff2', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

function serve(dir, port, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(root, '.' + rel);
    if (!file.startsWith(root + path.sep) || req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
        // What a meta element cannot say: the app is never shown inside another site's frame.
        'Content-Security-Policy': "frame-ancestors 'none'",
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const dir = process.argv[2] || 'build/web/dist';
  const port = Number(process.argv[3] || 8080);
  serve(dir, port).then((server) => {
    const a = server.address();
    console.log('Vantor Chest Workout: http://' + a.address + ':' + a.port + '/ (Ctrl-C stops)');
  }, (e) => {
    console.error('cannot serve on port ' + port + ': ' + e.message);
    process.exit(1);
  });
}
