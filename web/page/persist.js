// The data folder in the browser: an in-memory folder (emscripten's MEMFS) the app reads and
// writes as the desktop app does its folder, kept in the origin's IndexedDB by this module.
//
// Kept: one object store of records by path, as emscripten's IDBFS kept them (so a folder stored
// by an earlier version reads as it was): a folder is { timestamp, mode }, a file
// { timestamp, mode, contents }. Read from the page's first moment, while the wasm still loads.
//
// Written back after every save, on pagehide and when hidden: one transaction puts what changed
// since the last write-back that completed and deletes what went. Every write-back ends in
// success or failure (complete, abort, error, quota, a closed or deleted database, a
// transaction that never settles); a failed one leaves the folder as the app has it, is tried
// again every few seconds and at every later save, and one notice says that saving fails, one
// that it works again. A connection closed under the page (the site's data cleared) or asked to
// go (`versionchange`: another tab deletes the database) is let go and opened again, and the
// whole folder is written.
//
// Records that are no regular file or folder (a link's or FIFO's mode, a file without
// contents, anything unreadable) are set aside as the desktop does with what is no file of
// ours: moved to "NAME.unreadable-YYYYMMDDTHHMMSS" (local time) with one log line, and never
// deleted.
import { app, page } from './state.js';
import { log, notice } from './services.js';
import { DATA_DIR, FOLDER_STORE, bytesOf } from './folder_store.js';

export { DATA_DIR };
const DB_VERSION = 21;
const STORE = FOLDER_STORE;
const RETRY_MS = 3000;
const SETTLE_MS = 15000;  // a transaction that has not settled by then has failed
const ASIDE = '.unreadable-';
const S_IFMT = 0o170000;
const S_IFDIR = 0o040000;
const S_IFREG = 0o100000;

const TITLE = 'Vantor Chest Workout';
export const SAVING_FAILS = 'Your progress could not be saved in this browser\'s storage. It is ' +
  'kept while this page stays open and saved as soon as the browser takes it.';
export const SAVING_WORKS = 'Your progress is saved again.';

let early = null;
let FSref = null;
let db = null;          // the open connection, or null
let opening = null;     // a promise of the connection being opened
let stored = new Map(); // path -> { dir, mode, bytes } as the last completed write-back left it
let writing = false;
let again = false;
let failing = false;
let retryTimer = 0;
const listeners = [];   // hear every completed write-back
page.syncs = 0;
page.syncFailures = 0;
page.syncPending = false;

// Calls `fn` after every write-back that completed.
export function afterWriteBack(fn) {
  listeners.push(fn);
}

// emscripten's FS, once the folder is loaded.
export function folderFS() {
  return FSref;
}

// Whether the last write-back failed and the folder waits to be written.
export function writeBackFailing() {
  return failing;
}

// [SECTION] The database

function openDatabase() {
  if (db) return Promise.resolve(db);
  if (opening) return opening;
  opening = new Promise((resolve, reject) => {
    let req;
    try {
      req = indexedDB.open(DATA_DIR, DB_VERSION);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = () => {
      const made = req.result;
      const store = made.objectStoreNames.contains(STORE)
        ? req.transaction.objectStore(STORE) : made.createObjectStore(STORE);
      // The index IDBFS kept, so an earlier version opens the database unchanged.
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    req.onerror = () => reject(req.error || new Error('the database did not open'));
    req.onblocked = () => reject(new Error('the database is held by an older version'));
    req.onsuccess = () => {
      const opened = req.result;
      // Closed by the browser (the site's data cleared) or asked to let go (another tab deletes
      // or upgrades it): the next write-back opens it again and writes the whole folder.
      const lost = (why) => {
        if (db !== opened) return;
        db = null;
        stored = new Map();
        log('the browser storage was ' + why + '; the data folder is written to it again');
        writeBack();
      };
      opened.onclose = () => lost('closed');
      opened.onversionchange = () => {
        opened.close();
        lost('asked for by another page');
      };
      db = opened;
      resolve(opened);
    };
  }).finally(() => {
    opening = null;
  });
  return opening;
}

// Reads every record of the folder's database ([path, value]); null when that cannot be done.
function readRecords() {
  if (!globalThis.indexedDB) return Promise.resolve(null);
  return openDatabase().then((opened) => new Promise((resolve) => {
    const entries = [];
    try {
      const tx = opened.transaction([STORE], 'readonly');
      const cursor = tx.objectStore(STORE).openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (c) {
          entries.push([c.key, c.value]);
          c.continue();
        }
      };
      tx.oncomplete = () => resolve(entries);
      tx.onerror = () => resolve(null);
      tx.onabort = () => resolve(null);
    } catch (e) {
      resolve(null);
    }
  }), () => null);
}

// An empty folder ([]) on a first visit, when the origin has no such database yet: its list of
// databases says so in one round trip, where opening the database makes it, in several. Never
// settles when the database exists (the reading answers then) or the list is not to be had.
function noStoredFolder(name) {
  const never = new Promise(() => {});
  if (!globalThis.indexedDB || !indexedDB.databases) return never;
  return indexedDB.databases().then(
    (list) => (list.some((d) => d.name === name) ? never : []), () => never);
}

// Starts reading the stored folder; called at the page's first moment.
export function readEarly() {
  early = Promise.race([readRecords(), noStoredFolder(DATA_DIR)]);
}

// [SECTION] Loading

// "YYYYMMDDTHHMMSS" of a local moment (JavaScript's time has 53 bits: no 2038).
export function localStamp(date) {
  const two = (n) => String(n).padStart(2, '0');
  return String(date.getFullYear()).padStart(4, '0') + two(date.getMonth() + 1) +
    two(date.getDate()) + 'T' + two(date.getHours()) + two(date.getMinutes()) +
    two(date.getSeconds());
}

// What a stored record is: 'dir', 'file' (with its bytes) or null, a record to set aside.
export function recordKind(value) {
  if (!value || typeof value !== 'object' || typeof value.mode !== 'number') return null;
  if ((value.mode & S_IFMT) === S_IFDIR) return 'dir';
  if ((value.mode & S_IFMT) === S_IFREG && bytesOf(value.contents)) return 'file';
  return null;
}

function timeOf(value) {
  const t = value.timestamp instanceof Date ? value.timestamp.getTime() : Number(value.timestamp);
  return Number.isFinite(t) ? t : Date.now();
}

// Puts the stored records into the mounted folder, and picks out those to set aside: returns
// [[path, value], ...] of the odd ones (names already set aside are left as they are).
export function populate(FS, entries) {
  const odd = [];
  entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  for (const [path, value] of entries) {
    if (typeof path !== 'string' || !path.startsWith(DATA_DIR + '/')) continue;  // not ours
    if (path.includes(ASIDE)) {
      if (recordKind(value) !== 'file') continue;  // kept in the database only
    }
    const kind = recordKind(value);
    try {
      if (kind === 'dir') {
        FS.mkdirTree(path, value.mode & 0o7777);
        stored.set(path, { dir: true, mode: value.mode });
      } else if (kind === 'file') {
        const bytes = bytesOf(value.contents);
        FS.writeFile(path, bytes);
        FS.chmod(path, value.mode & 0o7777);
        FS.utime(path, timeOf(value), timeOf(value));
        stored.set(path, { dir: false, mode: value.mode, bytes: bytes.slice() });
      } else {
        odd.push([path, value]);
      }
    } catch (e) {
      odd.push([path, value]);  // its folder is no folder, say: the desktop sets it aside too
    }
  }
  return odd;
}

// Moves each odd record to a name of its own in one transaction; `taken` holds every stored
// path. Resolves to the new names.
function setAside(odd, taken) {
  if (odd.length === 0) return Promise.resolve([]);
  const stamp = localStamp(new Date());
  const moves = odd.map(([path, value]) => {
    let to = path + ASIDE + stamp;
    for (let n = 2; taken.has(to); n++) to = path + ASIDE + stamp + '-' + n;
    taken.add(to);
    return [path, to, value];
  });
  return openDatabase().then((opened) => new Promise((resolve) => {
    const tx = opened.transaction([STORE], 'readwrite');
    const store = tx.objectStore(STORE);
    for (const [path, to, value] of moves) {
      store.put(value, to);
      store.delete(path);
    }
    tx.oncomplete = () => {
      for (const [path, to] of moves) {
        log('set aside ' + path + ' as ' + to + ': it is no regular file or folder');
      }
      resolve(moves.map((m) => m[1]));
    };
    tx.onabort = tx.onerror = () => {
      // Nothing moved: the records stay where they are, and are never written over or deleted
      // (the folder does not hold them).
      log('could not set aside ' + moves.map((m) => m[0]).join(', ') + ': ' + (tx.error || ''));
      resolve([]);
    };
  }), () => []);
}

// Fills the data folder from IndexedDB (the early read where it has the records, unless
// `readAgain`: another copy ran meanwhile) and sets odd records aside. Settles once the folder
// is there.
export function loadFolder(FS, IDBFS, dataDir, readAgain) {
  FSref = FS;
  try {
    FS.mkdir(dataDir);
  } catch (e) { /* already there */ }
  const read = dataDir === DATA_DIR && early && !readAgain ? early : readRecords();
  return read.then((entries) => {
    if (entries === null) {
      log('could not load the saved data from the browser storage');
      return undefined;
    }
    const odd = populate(FS, entries);
    return setAside(odd, new Set(entries.map((e) => e[0])));
  });
}

// [SECTION] Writing back

// The folder as it is now: path -> { dir, mode, bytes, mtime }.
function scan(FS) {
  const now = new Map();
  const walk = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const st = FS.stat(path);
      if (FS.isDir(st.mode)) {
        now.set(path, { dir: true, mode: st.mode, mtime: st.mtime });
        walk(path);
      } else if (FS.isFile(st.mode)) {
        now.set(path, { dir: false, mode: st.mode, mtime: st.mtime, bytes: FS.readFile(path) });
      }
    }
  };
  walk(DATA_DIR);
  return now;
}

function same(a, b) {
  if (!a || a.dir !== b.dir || a.mode !== b.mode) return false;
  if (a.dir) return true;
  if (a.bytes.length !== b.bytes.length) return false;
  for (let i = 0; i < a.bytes.length; i++) if (a.bytes[i] !== b.bytes[i]) return false;
  return true;
}

function put(opened, now) {
  return new Promise((resolve, reject) => {
    let settled = false;
    const end = (fn, arg) => {
      if (settled) return;
      settled = true;
      clearTimeout(watchdog);
      fn(arg);
    };
    const watchdog = setTimeout(() => end(reject, new Error('the browser storage did not answer')),
                                SETTLE_MS);
    let tx;
    try {
      tx = opened.transaction([STORE], 'readwrite');
      const store = tx.objectStore(STORE);
      for (const [path, entry] of now) {
        if (same(stored.get(path), entry)) continue;
        const record = { timestamp: new Date(entry.mtime), mode: entry.mode };
        if (!entry.dir) record.contents = entry.bytes;
        store.put(record, path);
      }
      for (const path of stored.keys()) if (!now.has(path)) store.delete(path);
    } catch (e) {
      end(reject, e);
      return;
    }
    tx.oncomplete = () => end(resolve);
    tx.onabort = () => end(reject, tx.error || new Error('the write was aborted'));
    tx.onerror = () => end(reject, tx.error || new Error('the write failed'));
  });
}

function told(works) {
  notice(TITLE, works ? SAVING_WORKS : SAVING_FAILS);
}

function succeeded(now) {
  stored = now;
  page.syncs++;
  clearTimeout(retryTimer);
  retryTimer = 0;
  if (failing) {
    failing = false;
    log('saving to the browser storage works again');
    told(true);
  }
  for (const fn of listeners) fn();
}

function failed(error) {
  page.syncFailures++;
  const why = (error && (error.name && error.name !== 'Error' ? error.name + ': ' : '') +
               (error.message || String(error))) || 'unknown';
  if (!failing) {
    failing = true;
    log('could not save to the browser storage (' + why + '); the data folder is kept and ' +
        'written again');
    told(false);
  }
  clearTimeout(retryTimer);
  retryTimer = setTimeout(() => {
    retryTimer = 0;
    writeBack();
  }, RETRY_MS);
}

// Writes the data folder back to IndexedDB. A change during a write-back is written by the
// next one; a failed one is tried again (above).
export function writeBack() {
  if (!FSref || app.stopped) return;
  page.syncPending = true;
  if (writing) {
    again = true;
    return;
  }
  writing = true;
  again = false;
  let now;
  try {
    now = scan(FSref);
  } catch (e) {
    now = null;
  }
  const attempt = now === null
    ? Promise.reject(new Error('the data folder could not be read'))
    : openDatabase().then((opened) => put(opened, now));
  attempt.then(() => succeeded(now), (e) => {
    // A connection that failed may be one the browser closed: open a new one next time.
    if (db && e && e.name === 'InvalidStateError') db = null;
    failed(e);
  }).finally(() => {
    writing = false;
    if (again) {
      writeBack();
    } else if (!failing) {
      page.syncPending = false;
    }
  });
}

// The bridge's name for it: the app calls it after every save.
export const syncData = writeBack;
