// One running copy of the app per origin, so that two tabs never write the data folder over
// each other. Where the browser has Web Locks (a secure origin), a lock held until the page
// goes; a page that finds it taken says that the app is open elsewhere and waits for it, taking
// over by itself once the running page closes. Where it has none (plain HTTP from a LAN
// address), a heartbeat in localStorage does the same: the running page stamps it twice a
// second and removes it when it goes; a waiting page takes over when it is gone, or when it is
// stale and the running page does not answer a ping (a tab the browser slowed or froze answers
// through the storage event, which no timer throttling holds back). A running page that finds
// its heartbeat taken over (it was frozen meanwhile) stops and says that the app is open
// elsewhere; so does one whose write-back finds another copy holding the database
// (web/page/persist.js).
import { LOCK } from './offline.js';

const KEY = 'vantor-chest-workout-running';
const PING = 'vantor-chest-workout-ping';
const BEAT_MS = 500;
const STALE_MS = 2500;
const ANSWER_MS = 1000;
const CONFIRM_MS = 150;

// Runs `run(waited)` once this page is the only running copy; `waited` is true when another
// copy ran first (its data is to be read again). `waiting(on)` is told when this page starts
// and stops waiting; `lost()` when a copy that ran was taken over. `options` stands in for the
// browser's `locks`, `storage` (localStorage), `window` and `timers` (node's checks).
export function runAlone(run, waiting, lost, options = {}) {
  const locks = options.locks !== undefined ? options.locks : navigator.locks;
  if (locks && locks.request) {
    const forever = () => new Promise(() => {});
    locks.request(LOCK, { ifAvailable: true }, (lock) => {
      if (lock) {
        run(false);
        return forever();
      }
      waiting(true);
      locks.request(LOCK, () => {
        waiting(false);
        run(true);
        return forever();
      });
      return undefined;
    });
    return;
  }
  heartbeat(run, waiting, lost, options.storage || safeStorage(), options.window || window,
            options.timers || globalThis);
}

function safeStorage() {
  try {
    const s = window.localStorage;
    s.getItem(KEY);
    return s;
  } catch (e) {
    return null;
  }
}

function heartbeat(run, waiting, lost, storage, win, timers) {
  if (!storage) {
    run(false);  // no way to tell another copy: run as a page alone
    return;
  }
  const me = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const read = () => {
    try {
      const v = JSON.parse(storage.getItem(KEY));
      return v && typeof v.id === 'string' && typeof v.at === 'number' ? v : null;
    } catch (e) {
      return null;
    }
  };
  const stamp = () => storage.setItem(KEY, JSON.stringify({ id: me, at: Date.now() }));
  let running = false;
  let ran = false;  // this page ran its app: it waits no more
  let waited = false;
  let pinged = 0;
  let timer = 0;

  // Stamps the heartbeat, unless another copy holds it: this page was frozen or slowed long
  // enough to be taken over, and that copy runs now; this one stops.
  const beat = () => {
    if (!running) return;
    const held = read();
    if (held && held.id !== me) {
      running = false;
      timers.clearInterval(timer);
      lost();
      return;
    }
    stamp();
  };
  const start = () => {
    running = true;
    ran = true;
    if (waited) waiting(false);
    timer = timers.setInterval(beat, BEAT_MS);
    win.addEventListener('pagehide', () => {
      if (!running) return;
      running = false;
      timers.clearInterval(timer);
      if ((read() || {}).id === me) storage.removeItem(KEY);
    });
    // Back from the browser's page cache: it runs on if no other copy took over meanwhile.
    win.addEventListener('pageshow', (e) => {
      if (!e || !e.persisted || running) return;
      const held = read();
      if (held && held.id !== me && Date.now() - held.at < STALE_MS) {
        lost();
        return;
      }
      running = true;
      stamp();
      timer = timers.setInterval(beat, BEAT_MS);
    });
    run(waited);
  };
  const tryTake = () => {
    if (ran) return;
    const held = read();
    const now = Date.now();
    if (held && held.id !== me && now - held.at < STALE_MS) {
      pinged = 0;
      if (!waited) {
        waited = true;
        waiting(true);
      }
      return;
    }
    if (held && held.id !== me && !pinged) {
      // Stale: a slowed tab answers a ping at once.
      pinged = now;
      storage.setItem(PING, me + ':' + now);
      return;
    }
    if (held && held.id !== me && now - pinged < ANSWER_MS) return;
    stamp();
    timers.setTimeout(() => {
      const mine = read();
      if (mine && mine.id === me) {
        start();
      } else if (!waited) {
        waited = true;
        waiting(true);
      }
    }, CONFIRM_MS);
  };
  win.addEventListener('storage', (e) => {
    // A ping is answered by a beat, never over another copy's stamp: a ping queued while this
    // page was frozen arrives when it thaws, after the other copy took over.
    if (e.key === PING) beat();
    if (e.key === KEY && running) beat();
    if (e.key === KEY && e.newValue === null) tryTake();
  });
  tryTake();
  const poll = timers.setInterval(() => {
    if (ran) timers.clearInterval(poll);
    else tryTake();
  }, BEAT_MS);
}
