// The data folder in the browser: emscripten's IDBFS keeps it in the origin's IndexedDB. The
// stored records are read from the page's first moment, while the wasm still loads, and put
// into the mounted folder as IDBFS's own load would; every save writes the folder back.
import { page } from './state.js';
import { log } from './services.js';

export const DATA_DIR = '/data';  // the app's data folder, and the name of its IndexedDB database
// How emscripten's IDBFS (3.1.6) keeps a folder: database version and object store.
const IDBFS_VERSION = 21;
const IDBFS_STORE = 'FILE_DATA';

let early = null;
let FSref = null;
let syncing = false;
let syncAgain = false;
page.syncs = 0;

// Starts reading the stored folder; called at the page's first moment.
export function readEarly() {
  early = Promise.race([readStoredFolder(DATA_DIR), noStoredFolder(DATA_DIR)]);
}

// An empty folder ([]) on a first visit, when the origin has no such database yet: its list of
// databases says so in one round trip, where opening the database makes it, in several. Never
// settles when the database exists (the reading below answers then) or the list is not to be
// had.
function noStoredFolder(name) {
  const never = new Promise(() => {});
  if (!globalThis.indexedDB || !indexedDB.databases) return never;
  return indexedDB.databases().then(
    (list) => (list.some((d) => d.name === name) ? never : []), () => never);
}

// Reads the records of the folder's IndexedDB database as IDBFS keeps them ([path, entry]);
// null when that cannot be done.
function readStoredFolder(name) {
  if (!globalThis.indexedDB) return Promise.resolve(null);
  return new Promise((resolve) => {
    let req;
    try {
      req = indexedDB.open(name, IDBFS_VERSION);
    } catch (e) {
      resolve(null);
      return;
    }
    req.onupgradeneeded = () => {
      // A new database gets the store and index IDBFS would make, so it needs no upgrade.
      const db = req.result;
      const store = db.objectStoreNames.contains(IDBFS_STORE)
        ? req.transaction.objectStore(IDBFS_STORE) : db.createObjectStore(IDBFS_STORE);
      if (!store.indexNames.contains('timestamp')) {
        store.createIndex('timestamp', 'timestamp', { unique: false });
      }
    };
    req.onerror = () => resolve(null);
    req.onblocked = () => resolve(null);
    req.onsuccess = () => {
      const db = req.result;
      const entries = [];
      try {
        const tx = db.transaction([IDBFS_STORE], 'readonly');
        const cursor = tx.objectStore(IDBFS_STORE).openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (c) {
            entries.push([c.key, c.value]);
            c.continue();
          }
        };
        tx.oncomplete = () => {
          db.close();
          resolve(entries);
        };
        tx.onerror = () => {
          db.close();
          resolve(null);
        };
      } catch (e) {
        db.close();
        resolve(null);
      }
    };
  });
}

// Puts the stored records into the mounted folder as IDBFS's own load does (same modes and
// times, so its later syncs see them as unchanged).
export function populate(FS, entries) {
  entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  for (const [path, entry] of entries) {
    if (FS.isDir(entry.mode)) {
      FS.mkdirTree(path, entry.mode);
    } else if (FS.isFile(entry.mode)) {
      FS.writeFile(path, entry.contents, { canOwn: true });
    } else {
      continue;
    }
    FS.chmod(path, entry.mode);
    FS.utime(path, entry.timestamp, entry.timestamp);
  }
}

// Mounts the data folder and fills it from IndexedDB: from the early read where it has the
// records, else through IDBFS's own load. Settles once the folder is there.
export function loadFolder(FS, IDBFS, dataDir) {
  FSref = FS;
  try {
    FS.mkdir(dataDir);
  } catch (e) { /* already there */ }
  FS.mount(IDBFS, {}, dataDir);
  const viaIdbfs = () => new Promise((resolve) => {
    FS.syncfs(true, (err) => {
      if (err) log('could not load the saved data: ' + err);
      resolve();
    });
  });
  return (dataDir === DATA_DIR && early ? early : Promise.resolve(null)).then((entries) => {
    if (entries === null) return viaIdbfs();
    try {
      populate(FS, entries);
    } catch (e) {
      log('reading the saved data again: ' + e);
      return viaIdbfs();
    }
    return undefined;
  });
}

// Writes the data folder back to IndexedDB in one transaction: a killed tab keeps the last
// sync that completed, a whole state. A change during a sync is written by the next one.
export function syncData() {
  if (!FSref) return;
  page.syncPending = true;
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  FSref.syncfs(false, (err) => {
    syncing = false;
    page.syncs++;
    if (err) log('could not save to the browser storage: ' + err);
    if (syncAgain) {
      syncAgain = false;
      syncData();
    } else {
      page.syncPending = false;
    }
  });
}
