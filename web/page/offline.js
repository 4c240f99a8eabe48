// The offline copy: the service worker (web/sw.js) registered once the page has loaded, and a
// new version it installed taken over at the app's start. The page hands over only before the
// app starts and only when no copy of the app runs (the single-instance lock is free); it then
// loads again from the new version, whose files are all of one build. A running app keeps its
// version until its next start.
import { log } from './services.js';

export const LOCK = 'vantor-chest-workout';  // held by the running copy (main.js)

// Settles false when the app may start on this version; never settles when the page is about
// to load again from a waiting new version.
export function takeWaitingVersion() {
  const sw = navigator.serviceWorker;
  if (!sw || !sw.controller || !sw.getRegistration) return Promise.resolve(false);
  return sw.getRegistration().then((registration) => {
    const waiting = registration && registration.waiting;
    if (!waiting) return false;
    const handOver = () => new Promise((resolve) => {
      sw.addEventListener('controllerchange', () => location.reload(), { once: true });
      waiting.postMessage('vantor-take-over');
      // A version that does not take over within a few seconds is left for the next start.
      setTimeout(() => resolve(false), 5000);
    });
    if (!navigator.locks || !navigator.locks.request) return handOver();
    return navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => (lock ? handOver() : false));
  }, () => false);
}

// Registers the worker once the first frame is drawn and the page has loaded: by then the page
// has fetched every file the first screen needs, which the worker's install then takes from
// the HTTP cache instead of fetching it a second time (and it does not compete with them).
export function registerWorker(afterFirstFrame) {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  const loaded = document.readyState === 'complete' ? Promise.resolve()
    : new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  const drawn = new Promise((resolve) => afterFirstFrame(resolve));
  Promise.all([loaded, drawn]).then(imagesSettled)
    .then(() => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }))
    .catch((e) => log('no offline copy: ' + e));
}

// Settles once every picture of the page that is on its way (the adverts', asked for after the
// first frame) has arrived or failed.
function imagesSettled() {
  const pending = [...document.images].filter((img) => img.getAttribute('src') && !img.complete);
  return Promise.all(pending.map((img) => new Promise((resolve) => {
    img.addEventListener('load', resolve, { once: true });
    img.addEventListener('error', resolve, { once: true });
  })));
}
