// A real screen reader over the page: Debian's Orca listening while Debian's chromium shows the
// app and a whole first training day is done by keys (tests/web/orca_page.py says what is heard,
// in order). It runs on a desktop of its own: a private session bus, X server, accessibility
// bus and speech server.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { DIST } = require('./support');

const needed = ['/usr/bin/orca', '/usr/bin/speech-dispatcher', '/usr/bin/Xvfb', '/usr/bin/xdotool',
                '/usr/bin/dbus-run-session', '/usr/bin/chromium'];
const missing = needed.filter((p) => !fs.existsSync(p));

test('Orca over the page hears a whole training day by keys', {
  skip: missing.length ? 'not installed: ' + missing.join(', ') : false,
  timeout: 400000,
}, async () => {
  const check = spawn('/usr/bin/dbus-run-session',
                      ['--', '/usr/bin/python3', path.join(__dirname, 'orca_page.py'), DIST],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  check.stdout.on('data', (d) => { said += d; });
  check.stderr.on('data', (d) => { said += d; });
  const status = await new Promise((resolve) => check.on('close', resolve));
  assert.strictEqual(status, 0, said);
});
