// The reminders of training days as the page and the service worker both read them. The app
// keeps them in its data folder (reminders.jsonl, and the switch "Reminders" in
// preferences.json), which the page holds in IndexedDB (persist.js). The worker, woken by the
// browser's Periodic Background Sync while the app may be closed, reads that store and never
// writes it: the running page owns the data folder. What either of them shows is claimed first
// in a small database of the origin's own (the ledger), so a reminder is shown once, whoever
// shows it first: the worker in the background, or the app when it opens.
//
// No window, no document: this module runs in the worker too (the build puts it in front of
// web/sw.js).

import { DATA_DIR, FOLDER_STORE, bytesOf } from './folder_store.js';

export const REMINDER_FILE = DATA_DIR + '/reminders.jsonl';
export const PREFERENCES_FILE = DATA_DIR + '/preferences.json';
// The tag the page registers for Periodic Background Sync.
export const REMINDER_SYNC = 'vantor-reminders';
// How often the page asks to be woken; the browser wakes an installed app about once a day at
// most, at its own choice (site engagement, network, battery).
export const REMINDER_SYNC_MS = 60 * 60 * 1000;
// The tag of every reminder's notification, whoever shows it: a newer one takes the place of an
// older one still showing.
export const NOTIFICATION_TAG = 'vantor-reminder';
export const LEDGER_DB = 'vantor-shown';
const LEDGER_STORE = 'shown';
// Claims are kept this long; the worker shows no reminder older than that (its claim may be gone).
export const LEDGER_DAYS = 400;
// Date-time values from year 100 to year 9999, as the app accepts them.
const EARLIEST = -657434;
const LATEST = 2958466;

// The date-time value of a local wall-clock moment: days since 1899-12-30 00:00 with the time
// of day as the fraction.
export function localNow(date) {
  const local = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(),
                         date.getMinutes(), date.getSeconds(), date.getMilliseconds());
  return (local - Date.UTC(1899, 11, 30)) / 86400000;
}

// [SECTION] The files, as the app writes them

const BLANK = new Set([0x20, 0x09, 0x0d]);

// The id of a reminder line that carries none (an earlier version's): "c" and the 16 hex digits
// of the 64-bit FNV-1a hash of the line's bytes, blanks, tabs and CRs at either end left out, as
// the app derives it.
export function derivedId(bytes) {
  let start = 0;
  let end = bytes.length;
  while (start < end && BLANK.has(bytes[start])) start++;
  while (end > start && BLANK.has(bytes[end - 1])) end--;
  const mask = (1n << 64n) - 1n;
  let hash = 0xcbf29ce484222325n;
  for (let i = start; i < end; i++) {
    hash ^= BigInt(bytes[i]);
    hash = (hash * 0x100000001b3n) & mask;
  }
  return 'c' + hash.toString(16).padStart(16, '0');
}

const possibleId = (id) => typeof id === 'string' && /^[0-9A-Za-z_-]{1,64}$/.test(id);
const possibleTime = (t) => typeof t === 'number' && Number.isFinite(t) && t >= EARLIEST &&
  t < LATEST;

// What reminders.jsonl holds (its bytes): { reminders: [{ id, fireTime, title, message, data }],
// settled: Set of ids }. Lines that are neither a reminder nor a record of a settled one are
// passed over; of two reminders with one id, the first counts.
export function readReminderFile(bytes) {
  const reminders = [];
  const settled = new Set();
  const ids = new Set();
  if (!bytes) return { reminders, settled };
  const text = new TextDecoder();
  for (let start = 0; start < bytes.length;) {
    let end = bytes.indexOf(0x0a, start);
    if (end < 0) end = bytes.length;
    const line = bytes.subarray(start, end);
    start = end + 1;
    let j;
    try {
      j = JSON.parse(text.decode(line));
    } catch (e) {
      continue;
    }
    if (!j || typeof j !== 'object' || Array.isArray(j)) continue;
    if ('shown' in j) {
      if (possibleId(j.shown) && possibleTime(j.at)) settled.add(j.shown);
      continue;
    }
    if (!possibleTime(j.fireTime) || typeof j.title !== 'string' ||
        typeof j.message !== 'string' || typeof j.data !== 'string') {
      continue;
    }
    const id = possibleId(j.id) ? j.id : derivedId(line);
    if (ids.has(id)) continue;
    ids.add(id);
    reminders.push({ id, fireTime: j.fireTime, title: j.title, message: j.message, data: j.data });
  }
  return { reminders, settled };
}

// The switch "Reminders" in preferences.json (its bytes), read as leniently as the app reads it:
// on, unless the file says false; `onSince` the date-time value it was last turned on (0: never
// off).
export function readReminderSwitch(bytes) {
  let j = null;
  try {
    j = bytes ? JSON.parse(new TextDecoder().decode(bytes)) : null;
  } catch (e) { /* the defaults */ }
  const ok = j && typeof j === 'object' && !Array.isArray(j);
  return {
    on: !(ok && j.reminders === false),
    onSince: ok && typeof j.remindersOnSince === 'number' && Number.isFinite(j.remindersOnSince)
      ? j.remindersOnSince : 0,
  };
}

// The reminders to show at `now` (a date-time value), oldest first: due, not settled by the app,
// and due since the switch was last turned on. Switched off, none.
export function dueToShow(file, reminderSwitch, now) {
  if (!reminderSwitch.on) return [];
  return file.reminders
    .filter((r) => r.fireTime <= now && !file.settled.has(r.id) &&
                   !(r.fireTime < reminderSwitch.onSince))
    .sort((a, b) => a.fireTime - b.fireTime);
}

// [SECTION] The app's store, read only

// The bytes of the data folder's files `paths` as the page last wrote them to IndexedDB:
// { path: Uint8Array or null }. The database is opened without a version, so the page's
// connection is never asked to close or upgrade, and one that is not there is not made: the
// opening is abandoned (nothing is created) and every file reads as missing.
export async function readStoredFiles(idb, paths) {
  const none = Object.fromEntries(paths.map((p) => [p, null]));
  if (idb.databases) {
    const list = await idb.databases().catch(() => null);
    if (list && !list.some((d) => d.name === DATA_DIR)) return none;
  }
  const db = await new Promise((resolve) => {
    let req;
    try {
      req = idb.open(DATA_DIR);
    } catch (e) {
      resolve(null);
      return;
    }
    // Only a database that does not exist is upgraded by an opening without a version.
    req.onupgradeneeded = () => req.transaction.abort();
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => resolve(null);
    req.onblocked = () => resolve(null);
  });
  if (!db) return none;
  db.onversionchange = () => db.close();  // the page upgrading: let go at once
  try {
    if (!db.objectStoreNames.contains(FOLDER_STORE)) return none;
    return await new Promise((resolve) => {
      const out = { ...none };
      const tx = db.transaction([FOLDER_STORE], 'readonly');
      const store = tx.objectStore(FOLDER_STORE);
      for (const path of paths) {
        const req = store.get(path);
        req.onsuccess = () => {
          out[path] = req.result ? bytesOf(req.result.contents) : null;
        };
      }
      tx.oncomplete = () => resolve(out);
      tx.onerror = tx.onabort = () => resolve(none);
    });
  } finally {
    db.close();
  }
}

// [SECTION] The ledger of reminders shown

function openLedger(idb) {
  return new Promise((resolve, reject) => {
    const req = idb.open(LEDGER_DB, 1);
    req.onupgradeneeded = () => {
      if (!req.result.objectStoreNames.contains(LEDGER_STORE)) {
        req.result.createObjectStore(LEDGER_STORE);
      }
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('the ledger did not open'));
    req.onblocked = () => reject(new Error('the ledger is held'));
  });
}

// Claims the showing of reminder `id` (at `nowMs`, the system time): resolves true for the one
// caller that claims it first, false for every later one, also in another context of the
// origin (the claim is one transaction, and a transaction on the store waits for the one before).
// Claims older than LEDGER_DAYS are let go.
export async function claimShowing(idb, id, nowMs) {
  const db = await openLedger(idb);
  try {
    return await new Promise((resolve, reject) => {
      let first = false;
      const tx = db.transaction([LEDGER_STORE], 'readwrite');
      const store = tx.objectStore(LEDGER_STORE);
      const seen = store.get(id);
      seen.onsuccess = () => {
        if (seen.result !== undefined) return;
        first = true;
        store.put({ at: nowMs }, id);
      };
      const old = store.openCursor();
      old.onsuccess = () => {
        const c = old.result;
        if (!c) return;
        if (!(c.value && c.value.at > nowMs - LEDGER_DAYS * 86400000)) c.delete();
        c.continue();
      };
      tx.oncomplete = () => resolve(first);
      tx.onerror = tx.onabort = () => reject(tx.error || new Error('the ledger was not written'));
    });
  } finally {
    db.close();
  }
}

// Lets go of a claim whose showing failed, so that the next wake or the app shows it.
export async function releaseShowing(idb, id) {
  const db = await openLedger(idb);
  try {
    await new Promise((resolve) => {
      const tx = db.transaction([LEDGER_STORE], 'readwrite');
      tx.objectStore(LEDGER_STORE).delete(id);
      tx.oncomplete = tx.onerror = tx.onabort = () => resolve();
    });
  } finally {
    db.close();
  }
}
