// The offline copy of Vantor Chest Workout. A build is installed whole or not at all: every
// file of it is fetched and checked against the SHA-256 the build lists for it before any is
// kept, in a cache named after the build; a file the browser's HTTP cache holds from another
// build (a host's max-age, a file time left old) fails the check and is fetched again past
// every cache. An install that fails leaves the running version as it is. A new version waits
// until the page, at its next start, hands over to it (web/page/offline.js): never in the
// middle of a training day. The worker never writes the data folder (IndexedDB).
//
// Woken by the browser's Periodic Background Sync (the page registers it: web/page/remind.js),
// it shows the reminders of training days that are due, as the app keeps them in the data folder,
// while the app may be closed; each once, and none the app has shown (web/page/reminders.js).
// The build puts that module in front of this script as the global VantorReminders
// (web/build_dist.py).
'use strict';

const {
  LEDGER_DAYS, NOTIFICATION_TAG, PREFERENCES_FILE, REMINDER_FILE, REMINDER_SYNC, claimShowing,
  dueToShow, localNow, readReminderFile, readReminderSwitch, readStoredFiles, releaseShowing,
} = self.VantorReminders;

const VERSION = '/*VANTOR_VERSION*/';
const CACHE = 'vantor-' + VERSION;
// path -> integrity ("sha256-…"), filled in by web/build_dist.py.
const FILES = /*VANTOR_FILES*/ {};

// The file as this build has it: from the HTTP cache when that holds this build's file (on a
// first visit the page has just loaded most of them), else from the server past every cache.
async function fetchChecked(path, integrity) {
  try {
    const cached = await fetch(path, { cache: 'force-cache', integrity });
    if (cached.ok) return cached;
  } catch (e) { /* another build's file, or none: fetched again below */ }
  const fresh = await fetch(path, { cache: 'reload', integrity });
  if (!fresh.ok) throw new Error(path + ': ' + fresh.status);
  return fresh;
}

// Every file of the build, checked, into the build's cache. What the cache holds already is of
// this build (it is only ever filled with checked files), so only what it lacks is fetched: a
// build registered again under another address (its own, sw.js?build=...) while it runs
// installs at once from its own cache, and the running version's offline copy is never
// emptied on the way. A cache this install made is dropped again when it fails.
async function install() {
  const had = await caches.has(CACHE);
  const cache = await caches.open(CACHE);
  try {
    const missing = [];
    for (const path of Object.keys(FILES)) {
      if (!(await cache.match(path))) missing.push(path);
    }
    const got = await Promise.all(missing.map(
      async (path) => [path, await fetchChecked(path, FILES[path])]));
    await Promise.all(got.map(([path, response]) => cache.put(path, response)));
  } catch (e) {
    if (!had) await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(install());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('vantor-') && n !== CACHE)
        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The build the host serves now, read from its sw.js past every cache; null when it cannot be
// had (offline, a host that fails).
async function hostBuild() {
  try {
    const response = await fetch('sw.js', { cache: 'no-store' });
    const m = response.ok ? /const VERSION = '([^']+)'/.exec(await response.text()) : null;
    return m ? m[1] : null;
  } catch (e) {
    return null;
  }
}

// The page starting while this version waits asks it to take over (it then loads again from
// it); a page running from this version asks which build the host has (on the port it sends).
self.addEventListener('message', (event) => {
  if (event.data === 'vantor-take-over') self.skipWaiting();
  if (event.data === 'vantor-host-build' && event.ports[0]) {
    event.waitUntil(hostBuild().then((build) => event.ports[0].postMessage(build)));
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request, { ignoreSearch: true }).then((hit) => {
        if (hit) return hit;
        if (request.mode === 'navigate') {
          return cache.match('./').then((page) => page || fetch(request));
        }
        return fetch(request);
      })));
});

// [SECTION] Reminders while the app is closed

// The due reminders, each shown through this registration once it is claimed; a reminder whose
// claim was made and whose showing failed is let go again, for the next wake or the app.
async function showDueReminders(wake) {
  if (self.Notification && Notification.permission !== 'granted') return;
  const files = await readStoredFiles(indexedDB, [REMINDER_FILE, PREFERENCES_FILE]);
  const now = localNow(new Date());
  const due = dueToShow(readReminderFile(files[REMINDER_FILE]),
                        readReminderSwitch(files[PREFERENCES_FILE]), now)
    .filter((r) => now - r.fireTime < LEDGER_DAYS);
  for (const r of due) {
    if (!(await claimShowing(indexedDB, r.id, Date.now()))) continue;
    try {
      // It stays until the person taps or dismisses it, as an alarm does.
      await self.registration.showNotification(r.title, {
        body: r.message, data: r.data, tag: NOTIFICATION_TAG, icon: 'icons/icon-192.png',
        requireInteraction: true,
      });
      wake.shown++;
    } catch (e) {
      await releaseShowing(indexedDB, r.id);
      throw e;
    }
  }
}

// What each wake did, for the browser checks (read, never changed, by them).
self.reminderWakes = [];

self.addEventListener('periodicsync', (event) => {
  if (event.tag !== REMINDER_SYNC) return;
  const wake = { shown: 0, error: null };
  self.reminderWakes.push(wake);
  event.waitUntil(showDueReminders(wake).catch((e) => {
    wake.error = String(e);
    console.log('vantor: the due reminders could not be shown: ' + e);
  }).finally(() => {
    wake.done = true;
  }));
});

// A tap on a notification (a reminder, the end of a rest) brings the app to the front: its open
// page if there is one, even one this worker does not control yet, else a new one.
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window', includeUncontrolled: true })
    .then((windows) => {
      const app = windows.find((w) => w.url.startsWith(self.registration.scope));
      if (app) return app.focus();
      return self.clients.openWindow('./');
    }));
});
