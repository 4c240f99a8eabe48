// Syncing the history through a WebDAV folder, the browser's side. The protocol itself is the
// app's C++ one (web/sync_bridge.cpp): it gives each request, this module carries it with
// fetch() and hands the answer back, until the sync is over; the merged save file is installed
// through the app's store and written back to IndexedDB at once.
//
// What is kept, in the origin's localStorage under "vantor-sync" and never in the save file:
// the folder's address, the user name, and the last sync's time and outcome. The app password
// goes to the browser's own password store (PasswordCredential) where the browser takes it and
// gives it back; else it is kept there too, where anyone with the browser's profile can read
// it, and the dialog says so. The password goes only into the Authorization header of requests
// to that folder: never into an address, a log line or the page (the form's field is emptied
// once it is kept).
//
// Plain http reaches 127.0.0.1 and localhost alone (the page's Content-Security-Policy allows
// https anywhere and those two).
//
// When: at start, a few seconds after each saved training day, on "Sync now", and when the
// browser is back online after a failed try (else after a wait growing from 30 s to 10 min).
// After a wrong password or a server file that is no save file no sync starts by itself.
import { app, page } from './state.js';
import { log } from './services.js';
import { whenLate } from './late.js';

const KEY = 'vantor-sync';
const AFTER_DAY_MS = 5000;
const FIRST_RETRY_MS = 30000;
const LAST_RETRY_MS = 600000;
const REQUEST_TIMEOUT_MS = 60000;
const MAX_BODY = 64 * 1024 * 1024;

let running = null;     // the promise of the sync under way
let timer = 0;          // the next sync that starts by itself
let timerAt = 0;        // when it starts (Date.now())
let retryMs = FIRST_RETRY_MS;
let failed = false;     // the last sync failed for a reason that may pass
let again = false;      // a day was saved while a sync ran
let lastDay = -1;
let listeners = [];     // hear every change of the status line

function read() {
  try {
    const kept = JSON.parse(localStorage.getItem(KEY) || 'null');
    return kept && typeof kept === 'object' ? kept : null;
  } catch (e) {
    return null;
  }
}

function write(kept) {
  try {
    if (kept) localStorage.setItem(KEY, JSON.stringify(kept));
    else localStorage.removeItem(KEY);
    return true;
  } catch (e) {
    return false;
  }
}

function stamp(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
    `${two(date.getHours())}:${two(date.getMinutes())}`;
}

// What the page may show: never the password.
export function syncState() {
  const kept = read();
  if (!kept || !kept.folder) return { setUp: false, line: 'Not syncing.' };
  return {
    setUp: true, folder: kept.folder, user: kept.user, paused: !!kept.paused,
    passwordPlace: kept.inBrowser ? 'browser' : 'page',
    line: kept.lastTime ? `Last sync ${kept.lastTime}: ${kept.lastLine}`
      : 'Not synced yet.',
  };
}

export function onSyncState(listener) {
  listeners.push(listener);
}

function told() {
  const state = syncState();
  for (const listener of listeners) listener(state);
}

// [SECTION] One sync

// The bytes of `text` as UTF-8 in the module's memory; freed by the caller.
function cString(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  return { at, length: size - 1 };
}

function basic(user, password) {
  const bytes = new TextEncoder().encode(user + ':' + password);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return 'Basic ' + btoa(binary);
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The answer's body as bytes, read no further than MAX_BODY, whether or not the server said its
// length: a larger one is cut off there and said to be too large, and nothing more is read.
async function readLimited(response) {
  const said = Number(response.headers.get('Content-Length'));
  if (said > MAX_BODY) {
    if (response.body) response.body.cancel().catch(() => {});
    return { bytes: new Uint8Array(0), tooLarge: true };
  }
  if (!response.body) return { bytes: new Uint8Array(await response.arrayBuffer()), tooLarge: false };
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > MAX_BODY) {
      reader.cancel().catch(() => {});
      return { bytes: new Uint8Array(0), tooLarge: true };
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return { bytes, tooLarge: false };
}

// Why a request the browser refused failed: a server that answers a request made without CORS
// is there, and does not let this page read its answers (CORS not set up); else it could not be
// reached. (A page cannot tell an untrusted certificate from an unreachable server.)
async function whyRefused(url) {
  try {
    await fetch(url, { mode: 'no-cors', credentials: 'omit', cache: 'no-store' });
    return BLOCKED;
  } catch (e) {
    return UNREACHABLE;
  }
}

const ANSWERED = 0;
const UNREACHABLE = 1;
const TIMED_OUT = 2;
const REDIRECTED = 5;
const BLOCKED = 6;

const nothing = () => ({ status: 0, headers: {}, bytes: new Uint8Array(0), tooLarge: false });

// Carries one request; the answer as the bridge takes it (its transport, status, headers and
// body bytes). Redirects are not followed: the password goes only where it was meant.
async function carry(request, body, kept, password) {
  if (request.delayMs > 0) await wait(request.delayMs);
  const headers = { Authorization: basic(kept.user, password), 'Cache-Control': 'no-cache' };
  if (request.ifMatch) headers['If-Match'] = request.ifMatch;
  if (request.ifNoneMatch) headers['If-None-Match'] = '*';
  if (request.ifUnmodifiedSince) headers['If-Unmodified-Since'] = request.ifUnmodifiedSince;
  if (request.method === 'PUT' && request.lockToken) headers.If = `(<${request.lockToken}>)`;
  if (request.method === 'UNLOCK') headers['Lock-Token'] = `<${request.lockToken}>`;
  const init = {
    method: request.method, headers, cache: 'no-store', credentials: 'omit', redirect: 'manual',
  };
  if (request.method === 'PUT') {
    headers['Content-Type'] = 'text/plain; charset=utf-8';
    init.body = body;
  } else if (request.method === 'LOCK') {
    headers['Content-Type'] = 'application/xml; charset=utf-8';
    headers.Timeout = 'Second-60';
    headers.Depth = '0';
    init.body = body;
  }
  const abort = new AbortController();
  init.signal = abort.signal;
  const timeout = setTimeout(() => abort.abort(), REQUEST_TIMEOUT_MS);
  try {
    let response;
    try {
      response = await fetch(request.url, init);
    } catch (e) {
      // fetch() says no more than this: refused, no network and CORS refusals look alike.
      if (abort.signal.aborted) return { transport: TIMED_OUT, ...nothing() };
      return { transport: await whyRefused(request.url), ...nothing() };
    }
    if (response.type === 'opaqueredirect') return { transport: REDIRECTED, ...nothing() };
    const read = request.method === 'GET' && response.status === 200
      ? await readLimited(response) : { bytes: new Uint8Array(0), tooLarge: false };
    const get = (name) => response.headers.get(name) || '';
    return {
      transport: ANSWERED, status: response.status, bytes: read.bytes, tooLarge: read.tooLarge,
      headers: { etag: get('ETag'), lastModified: get('Last-Modified'),
        lockToken: get('Lock-Token'), server: get('Server') },
    };
  } catch (e) {
    return { transport: abort.signal.aborted ? TIMED_OUT : UNREACHABLE, ...nothing() };
  } finally {
    clearTimeout(timeout);
  }
}

// The body of the request the bridge just gave, as bytes.
function requestBody(module, request) {
  if (!request.bodyLength) return undefined;
  const at = module._vantor_web_sync_body();
  return module.HEAPU8.slice(at, at + request.bodyLength);
}

function answer(module, response) {
  const headers = cString(module, JSON.stringify(response.headers));
  const size = response.bytes.byteLength;
  const body = module._malloc(size + 1);
  module.HEAPU8.set(response.bytes, body);
  try {
    return JSON.parse(module.UTF8ToString(module._vantor_web_sync_answer(
      response.transport, response.status, headers.at, body, size, response.tooLarge ? 1 : 0)));
  } finally {
    module._free(headers.at);
    module._free(body);
  }
}

// [SECTION] Where the app password is kept

// Keeps `password` in the browser's own password store, where it takes it and gives it back at
// once; `kept` then holds no copy. store() resolves whether or not the person (or the browser)
// kept it, so only a credential given back counts.
async function keepPassword(kept, password) {
  kept.inBrowser = false;
  kept.password = password;
  if (typeof PasswordCredential !== 'function' || !navigator.credentials) return;
  try {
    await navigator.credentials.store(
      new PasswordCredential({ id: kept.user, password, name: kept.user }));
    const given = await navigator.credentials.get({ password: true, mediation: 'silent' });
    if (given && given.id === kept.user && given.password === password) {
      kept.inBrowser = true;
      delete kept.password;
    }
  } catch (e) {
    // The page's own copy stays.
  }
}

async function passwordOf(kept) {
  if (!kept.inBrowser) return kept.password || null;
  try {
    const given = await navigator.credentials.get({ password: true, mediation: 'silent' });
    return given && given.id === kept.user ? given.password : null;
  } catch (e) {
    return null;
  }
}

async function runOnce(kept) {
  const password = await passwordOf(kept);
  if (!password) {
    return {
      done: true, ok: false, passing: false, waits: true, changed: false,
      line: 'The browser no longer gives the app password back; type it again and choose Sync now.',
    };
  }
  // The protocol is the wasm's later part's.
  try {
    await whenLate();
  } catch (e) {
    return {
      done: true, ok: false, passing: true, waits: false, changed: false,
      line: 'The sync could not start: part of the app could not be loaded (' + e.message +
        '). The next sync tries again.',
    };
  }
  const module = app.module;
  const folder = cString(module, kept.folder);
  let step;
  try {
    step = JSON.parse(module.UTF8ToString(module._vantor_web_sync_begin(folder.at)));
  } finally {
    module._free(folder.at);
  }
  // Bounded: the protocol caps its writes, and every step either ends it or counts one.
  while (!step.done) {
    step = answer(module, await carry(step, requestBody(module, step), kept, password));
  }
  // The merged file goes to IndexedDB now, not at the next frame's look.
  if (step.changed) page.syncData();
  return step;
}

function record(outcome) {
  const kept = read();
  if (!kept) return;
  kept.lastTime = stamp(new Date());
  kept.lastLine = outcome.line;
  kept.paused = !!outcome.waits;
  write(kept);
  log('sync: ' + outcome.line);
  told();
}

// Syncs now (even after a wrong password: the person asked). The outcome, or null when syncing
// is not set up.
export function syncNow() {
  const kept = read();
  if (!kept || !kept.folder || !app.started) return Promise.resolve(null);
  if (running) {
    again = true;
    return running;
  }
  clearTimeout(timer);
  timer = 0;
  running = runOnce(kept).catch((e) => ({
    done: true, ok: false, passing: true, changed: false,
    line: 'The sync stopped unexpectedly; nothing changed. The next sync tries again.',
    error: String(e && e.name),
  })).then((outcome) => {
    running = null;
    record(outcome);
    failed = !outcome.ok && outcome.passing;
    if (failed) {
      later(retryMs);
      retryMs = Math.min(retryMs * 2, LAST_RETRY_MS);
    } else {
      retryMs = FIRST_RETRY_MS;
    }
    if (again && outcome.ok) {
      again = false;
      later(AFTER_DAY_MS);
    }
    return outcome;
  });
  return running;
}

// A sync that starts by itself after `ms`, unless one is due sooner or syncing waits for the
// person.
function later(ms) {
  const kept = read();
  if (!kept || !kept.folder || kept.paused) return;
  if (timer && timerAt <= Date.now() + ms) return;
  clearTimeout(timer);
  timerAt = Date.now() + ms;
  timer = setTimeout(() => {
    timer = 0;
    syncNow();
  }, ms);
}

// [SECTION] Setting up and stopping

// Keeps the folder, user and password and syncs once; the outcome. A refused address is said
// at once and nothing is kept.
export function setUpSync(folder, user, password) {
  folder = String(folder || '').trim();
  user = String(user || '').trim();
  // What is missing is said first, all of it: an empty address is no wrong one.
  const missing = [[folder, 'the folder\'s address'], [user, 'the user name'],
                   [password, 'the app password']].filter(([given]) => !given).map(([, what]) => what);
  if (missing.length > 0) {
    const list = missing.length === 1 ? missing[0]
      : missing.slice(0, -1).join(', ') + ' and ' + missing[missing.length - 1];
    return Promise.resolve({ ok: false, refused: true, line: 'Give ' + list + '.' });
  }
  if (!/^https:\/\//i.test(folder) &&
      !/^http:\/\/(127\.0\.0\.1|localhost)(:\d+)?\//i.test(folder)) {
    return Promise.resolve({
      ok: false, refused: true,
      line: 'The address must start with https:// (plain http only reaches this machine).',
    });
  }
  const kept = { folder, user };
  return keepPassword(kept, password).then(() => {
    if (!write(kept)) {
      return { ok: false, refused: true, line: 'The browser would not keep the settings.' };
    }
    told();
    return syncNow();
  });
}

// Stops syncing and forgets the password and everything else kept for it.
export function stopSync() {
  clearTimeout(timer);
  timer = 0;
  const kept = read();
  // A password in the browser's store is the person's to delete there; the page stops asking
  // for it.
  if (kept && kept.inBrowser && navigator.credentials && navigator.credentials.preventSilentAccess) {
    navigator.credentials.preventSilentAccess().catch(() => {});
  }
  write(null);
  told();
}

// [SECTION] Syncs that start by themselves

function dayCount() {
  return app.started ? app.module._vantor_web_sync_day() : -1;
}

// Called once the app runs: a sync at start, one a few seconds after each saved training day
// (the save file's day count is looked at once a second), and one when the browser is online
// again after a failed try.
export function startSyncing() {
  lastDay = dayCount();
  setInterval(() => {
    const day = dayCount();
    if (day !== lastDay && lastDay >= 0) {
      if (running) again = true;
      else later(AFTER_DAY_MS);
    }
    lastDay = day;
  }, 1000);
  window.addEventListener('online', () => {
    if (failed) {
      clearTimeout(timer);
      timer = 0;
      syncNow();
    }
  });
  const kept = read();
  if (kept && kept.folder && !kept.paused) syncNow();
}
