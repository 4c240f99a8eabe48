#!/usr/bin/env node
// Serves a built web app folder on the loopback interface only.
//   node web/serve.js [DIR] [PORT]     (defaults: build/web/dist, 8080)
// Every response names its type (a wasm file must be application/wasm to stream-compile) and
// asks browsers to check back each time, so a new build is seen at once; the service worker keeps
// the offline copy. A text file is sent as its precompressed copy beside it (FILE.br, FILE.gz,
// made by web/build_dist.py) where the browser takes that encoding.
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

// The encodings a request's Accept-Encoding takes (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// Reads the copy of `file` to send for `acceptEncoding`: [body, encoding or null], the file's
// stat; calls back with an error when there is no such file.
function pick(file, acceptEncoding, done) {
  fs.stat(file, (err, stat) => {
    if (err || !stat.isFile()) {
      done(err || new Error('no file'));
      return;
    }
    const takes = accepted(acceptEncoding);
    const tries = [['br', '.br'], ['gzip', '.gz']].filter(([name]) => takes.has(name));
    const next = () => {
      const [encoding, suffix] = tries.shift() || [null, ''];
      fs.readFile(file + suffix, (e, body) => {
        if (e && encoding) next();
        else done(e, body, encoding, stat);
      });
    };
    next();
  });
}

// options: cacheControl (the header's value; null sends none), lastModified (send the file's
// time), byFileTime (as nginx does by default: the file's time, an ETag made of its time and
// size, and 304 to a request whose If-Modified-Since, if any, is the file's time and whose
// If-None-Match, if any, names that ETag), frameAncestors (false leaves the header out) — how other hosts serve, for
// the checks — and requests (an array that gets {path, encoding, bytes, status} for every
// answer).
function serve(dir, port, host = '127.0.0.1', options = {}) {
  const root = path.resolve(dir);
  const cacheControl = options.cacheControl === undefined ? 'no-cache' : options.cacheControl;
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
    pick(file, req.headers['accept-encoding'], (err, body, encoding, stat) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (cacheControl !== null) headers['Cache-Control'] = cacheControl;
      if (options.lastModified || options.byFileTime) {
        headers['Last-Modified'] = stat.mtime.toUTCString();
      }
      if (options.byFileTime) {
        const etag = '"' + Math.floor(stat.mtimeMs / 1000).toString(16) + '-' +
          stat.size.toString(16) + '"';
        headers['ETag'] = etag;
        const since = req.headers['if-modified-since'];
        const match = req.headers['if-none-match'];
        const unchanged = (since !== undefined || match !== undefined) &&
          (since === undefined || since === headers['Last-Modified']) &&
          (match === undefined || match === etag);
        if (unchanged) {
          if (options.requests) options.requests.push({ path: rel, encoding, bytes: 0, status: 304 });
          delete headers['Content-Length'];
          delete headers['Content-Encoding'];
          res.writeHead(304, headers).end();
          return;
        }
      }
      // What a meta element cannot say: the app is never shown inside another site's frame.
      if (options.frameAncestors !== false) {
        headers['Content-Security-Policy'] = "frame-ancestors 'none'";
      }
      if (options.requests) {
        options.requests.push({ path: rel, encoding, bytes: body.length, status: 200 });
      }
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve, accepted };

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
