// The built site: its label table read by the app's one parser of labels.tsv; and as a host
// serves it: every file that compresses has its brotli and gzip copies beside it, each the file
// itself once decoded, and web/serve.js sends the copy the browser takes, with Content-Encoding
// (and the file as it is to one that takes neither).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../web/serve.js');
const { DIST, WEB, ROOT, NODE_FLAGS, freshDir, run, runSim } = require('./support');

test('the site\'s label table is read by the window\'s rules, from the one parser', () => {
  const labels = (file) => {
    const r = run(process.execPath, [...NODE_FLAGS, path.join(WEB, 'vantor-labels.js'), file]);
    assert.strictEqual(r.status, 0, r.stderr);
    return JSON.parse(r.stdout.toString());
  };
  // Lines an earlier parser of the browser build took that the window refuses.
  const fixture = path.join(freshDir('labels'), 'labels.tsv');
  fs.writeFileSync(fixture, ['# name\tframe\tlabel\tsize\tcolour', 'ok\t1\tOK\t20\t#FFFFFF\r',
                             'big\t0\tX\t300\t#ffffff', 'named\t0\tX\t20\tred',
                             'bad name\t0\tX\t20\t#ffffff', 'small\t0\tX\t3\t#ffffff', ''].join('\n'));
  assert.deepStrictEqual(labels(fixture), { 'ok:1': { text: 'OK', size: 20, color: '#ffffff' } });
  const page = fs.readFileSync(path.join(DIST, 'page', 'assets.js'), 'utf8');
  const table = JSON.parse(/const ASSETS = (\{.*\});/.exec(page)[1]);
  const own = labels(path.join(ROOT, 'assets', 'labels.tsv'));
  assert.ok(Object.keys(own).length > 10);
  assert.deepStrictEqual(table.labels, own);
});

// The page paints the site's recorded first frame before the app runs: it must be what the app
// draws first on every start, a first visit's or one with a year of history.
test('the site\'s first picture is the app\'s first frame with or without a history', () => {
  const page = fs.readFileSync(path.join(DIST, 'page', 'assets.js'), 'utf8');
  const recorded = JSON.parse(/const ASSETS = (\{.*\});/.exec(page)[1]).firstFrame;
  const drawn = (files) => {
    const dir = freshDir('first-frame');
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
    const r = runSim('wasm', 'frames 1\nshow\n', ['--data-dir', dir, '--clock', '2027-06-01T18:00:00']);
    assert.strictEqual(r.status, 0, r.stderr);
    return r.stdout.split('\n').filter((line) => /^(text|image) /.test(line));
  };
  const asRecorded = recorded.map((d) => (d[0] === 'image'
    ? ['image', d[1], d[2], d[3], d[4]].join(' ')
    : ['text', d[1], d[2], d[3], d[4] ? 'left' : 'center', d[5] ? 'white' : 'black',
       JSON.stringify(d[6])].join(' ')));
  const history = fs.readFileSync(path.join(ROOT, 'tests', 'data', 'backup', 'phone.ini'), 'utf8');
  assert.ok(recorded.length > 5);
  assert.deepStrictEqual(drawn({}), asRecorded);
  assert.deepStrictEqual(drawn({ 'savedata.ini': history }), asRecorded);
});

function listFiles(dir, sub = '') {
  return fs.readdirSync(path.join(dir, sub), { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? listFiles(dir, path.posix.join(sub, e.name)) : [path.posix.join(sub, e.name)]));
}

test('every text file of the site has brotli and gzip copies that decode to it', () => {
  const files = listFiles(DIST);
  const text = files.filter((f) => /\.(html|js|css|svg|webmanifest|json|wasm)$/.test(f));
  assert.ok(text.includes('vantor.wasm') && text.includes('page/main.js'), text.join(' '));
  const wrong = [];
  for (const f of text) {
    const body = fs.readFileSync(path.join(DIST, f));
    for (const [suffix, unpack] of [['.br', zlib.brotliDecompressSync], ['.gz', zlib.gunzipSync]]) {
      const copy = path.join(DIST, f + suffix);
      if (!fs.existsSync(copy)) {
        if (body.length > 200) wrong.push(f + suffix + ' missing');  // tiny files may not shrink
      } else if (!unpack(fs.readFileSync(copy)).equals(body)) {
        wrong.push(f + suffix + ' is not the file');
      }
    }
  }
  assert.deepStrictEqual(wrong, []);
});

test('the server sends the copy the browser takes, with its Content-Encoding', async () => {
  const server = await serve(DIST, 0);
  const get = (file, acceptEncoding) => new Promise((resolve, reject) => {
    const headers = acceptEncoding === null ? {} : { 'Accept-Encoding': acceptEncoding };
    http.get({ host: '127.0.0.1', port: server.address().port, path: '/' + file, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ encoding: res.headers['content-encoding'] || null,
                                    vary: res.headers.vary, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const unpack = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, null: (b) => b };
  try {
    for (const [file, accept, encoding] of [
      ['vantor.wasm', 'gzip, deflate, br', 'br'],
      ['page/main.js', 'gzip', 'gzip'],
      ['', 'br;q=0, gzip', 'gzip'],           // the page itself, brotli refused
      ['style.css', null, null],
      ['style.css', 'identity', null],
      ['icons/icon-192.png', 'br, gzip', null],  // compressed already: sent as it is
    ]) {
      const got = await get(file, accept);
      const want = fs.readFileSync(path.join(DIST, file || 'index.html'));
      assert.strictEqual(got.encoding, encoding, file + ' for ' + accept);
      assert.ok(unpack[got.encoding](got.body).equals(want), file + ' for ' + accept);
      assert.strictEqual(got.vary, 'Accept-Encoding');
    }
  } finally {
    server.closeAllConnections();
    server.close();
  }
});
