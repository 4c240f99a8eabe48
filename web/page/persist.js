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
// Only the running copy writes: the database names the copy that holds it (a record of its
// own, outside the folder), which a page claims as it loads the folder, and every write-back
// reads it in the very transaction that writes and aborts when another copy has claimed it
// since (a tab the browser froze, taken over meanwhile, that wakes with a write-back queued).
// Such a page writes nothing more and stops (whenTakenOver); the copy that runs goes on.
//
// Records that are no regular file or folder (a link's or FIFO's mode, a file without
// contents, anything unreadable) are set aside as the desktop does with what is no file of
// ours: moved to "NAME.unreadable-YYYYMMDDTHHMMSS" (local time) with one log line, and never
// deleted. A record set aside is never set aside again, even where it cannot be placed in the
// folder (below a file, say): it stays in the database under the name it has.
import { app, page } from './state.js';
import { log, notice } from './services.js';
import { DATA_DIR, FOLDER_STORE, bytesOf } from './folder_store.js';

export { DATA_DIR };
const DB_VERSION = 21;
const STORE = FOLDER_STORE;
const RETRY_MS = 3000;
const SETTLE_MS = 15000;  // a transaction that has not settled by then has failed
const ASIDE = '.unreadable-';
const HOLDER = 'vantor-holder';  // the record naming the running copy: { id, writes }
const ME = Math.random().toString(36).slice(2) + Date.now().toString(36);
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
const takenOver = [];   // hear that another copy holds the database now
const savingHeard = []; // hear each change between saving and failing to save
let failingSince = null; // when the write-backs began to fail, while they fail
let base = null;        // the holder record this page found as it loaded the folder
page.syncs = 0;
page.syncFailures = 0;
page.syncPending = false;

// Calls `fn` after every write-back that completed.
export function afterWriteBack(fn) {
  listeners.push(fn);
}

// Calls `fn(since)` when write-backs begin to fail (`since`: the moment of the first that
// failed) and `fn(null)` when one works again.
export function whenSavingChanges(fn) {
  savingHeard.push(fn);
  if (failingSince) fn(failingSince);
}

// Calls `fn` once when a write-back finds the database held by another copy.
export function whenTakenOver(fn) {
  takenOver.push(fn);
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

// A page the browser freezes (a background tab on a phone) lets its connection go: held by a
// frozen page it would stall every other tab's use of the database, the one that takes over
// from it among them. The next write-back opens it again.
if (typeof document !== 'undefined') {
  document.addEventListener('freeze', () => {
    if (!db) return;
    const closing = db;
    db = null;
    closing.close();
  });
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
  const none = [];
  none.firstVisit = true;
  return indexedDB.databases().then(
    (list) => (list.some((d) => d.name === name) ? never : none), () => never);
}

// Starts reading the stored folder; called at the page's first moment.
export function readEarly() {
  early = Promise.race([readRecords(), noStoredFolder(DATA_DIR)]);
}

// [SECTION] Records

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
      // Its folder is no folder, say: the desktop sets it aside too; once.
      if (!path.includes(ASIDE)) odd.push([path, value]);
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

// [SECTION] The holder

const holderOf = (entries) => (entries.find((e) => e[0] === HOLDER) || [])[1] || null;
const sameHolder = (a, b) => (a && b ? a.id === b.id && a.writes === b.writes : a === b);

// Whether a write may go on in a transaction that read `found` as the holder: this page's, or
// the one this page found at its start (it has not been claimed since), or none (a database
// made afresh).
function mayWrite(found) {
  return !found || found.id === ME || sameHolder(found, base);
}

// Claims the database for this page in one transaction, and gives the folder's records as they
// stand then: `entries`, read earlier, when no copy wrote since, else read again in it. A claim
// the browser refuses (no room) leaves `base` the holder: the first write-back claims it.
function claim(entries) {
  base = holderOf(entries);
  return openDatabase().then((opened) => new Promise((resolve) => {
    let now = entries;
    const tx = opened.transaction([STORE], 'readwrite');
    const store = tx.objectStore(STORE);
    const got = store.get(HOLDER);
    got.onsuccess = () => {
      const found = got.result || null;
      const mine = { id: ME, writes: found && typeof found.writes === 'number' ? found.writes : 0 };
      if (!sameHolder(found, base)) {
        base = found;
        now = [];
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return;
          now.push([c.key, c.value]);
          c.continue();
        };
      }
      store.put(mine, HOLDER);
    };
    tx.oncomplete = () => resolve(now);
    tx.onabort = tx.onerror = () => resolve(entries);
  }), () => entries);
}

// [SECTION] Loading

// Fills the data folder from IndexedDB (the early read where it has the records and no copy
// wrote since, unless `readAgain`: another copy ran meanwhile) and sets odd records aside.
// Settles once the folder is there.
export function loadFolder(FS, IDBFS, dataDir, readAgain) {
  FSref = FS;
  try {
    FS.mkdir(dataDir);
  } catch (e) { /* already there */ }
  const read = dataDir === DATA_DIR && early && !readAgain ? early : readRecords();
  // A first visit has nothing to read again: it starts at once, its claim made meanwhile.
  const claimed = (entries) => {
    if (entries === null) return null;
    if (!entries.firstVisit) return claim(entries);
    claim(entries);
    return entries;
  };
  return read.then(claimed).then((entries) => {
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
    let other = false;
    try {
      tx = opened.transaction([STORE], 'readwrite');
      const store = tx.objectStore(STORE);
      // The holder first: the writes follow only when it is still this page.
      const got = store.get(HOLDER);
      got.onsuccess = () => {
        const found = got.result || null;
        if (!mayWrite(found)) {
          other = true;
          tx.abort();
          return;
        }
        for (const [path, entry] of now) {
          if (same(stored.get(path), entry)) continue;
          const record = { timestamp: new Date(entry.mtime), mode: entry.mode };
          if (!entry.dir) record.contents = entry.bytes;
          store.put(record, path);
        }
        for (const path of stored.keys()) if (!now.has(path)) store.delete(path);
        const writes = found && typeof found.writes === 'number' ? found.writes : 0;
        store.put({ id: ME, writes: writes + 1 }, HOLDER);
      };
    } catch (e) {
      end(reject, e);
      return;
    }
    tx.oncomplete = () => end(resolve);
    tx.onabort = () => {
      if (other) {
        const e = new Error('another copy of the app holds the browser storage now');
        e.name = 'TakenOver';
        end(reject, e);
        return;
      }
      end(reject, tx.error || new Error('the write was aborted'));
    };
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
    failingSince = null;
    log('saving to the browser storage works again');
    told(true);
    for (const fn of savingHeard) fn(null);
  }
  for (const fn of listeners) fn();
}

function failed(error) {
  page.syncFailures++;
  const why = (error && (error.name && error.name !== 'Error' ? error.name + ': ' : '') +
               (error.message || String(error))) || 'unknown';
  if (!failing) {
    failing = true;
    failingSince = new Date();
    log('could not save to the browser storage (' + why + '); the data folder is kept and ' +
        'written again');
    told(false);
    for (const fn of savingHeard) fn(failingSince);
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
    if (e && e.name === 'TakenOver') {
      // Another copy runs on the stored folder: this page's folder is not the latest.
      log('another copy of the app took over the browser storage; this page stops and writes ' +
          'nothing more');
      clearTimeout(retryTimer);
      again = false;
      for (const fn of takenOver.splice(0)) fn();
      return;
    }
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
