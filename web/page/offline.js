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
//
// The worker is registered under its build's own address (sw.js?build=HASH), and a start that
// runs from the offline copy first asks its worker which build the host has now, read past
// every cache: the browser's own check of a registered worker asks only whether sw.js changed
// since its time, which a host that judges files by their times (nginx as it comes) denies
// after a deploy that kept them (a reproducible build, rsync -a). A new build's address is a
// worker the browser has never seen: it fetches and installs it whatever the host says of
// times. Offline, or on a first visit, the page's own build is registered, which changes
// nothing. Resolves to the registration, or null.
export function registerWorker(afterFirstFrame, ownBuild) {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') {
    return Promise.resolve(null);
  }
  const loaded = document.readyState === 'complete' ? Promise.resolve()
    : new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  const drawn = new Promise((resolve) => afterFirstFrame(resolve));
  return Promise.all([loaded, drawn]).then(imagesSettled)
    .then(() => (navigator.serviceWorker.controller ? hostBuild() : null))
    .then((build) => navigator.serviceWorker.register(
      'sw.js?build=' + encodeURIComponent(build || ownBuild), { updateViaCache: 'none' }))
    .catch((e) => {
      log('no offline copy: ' + e);
      return null;
    });
}

// The build the host serves now, as the running worker reads it (web/sw.js); null when it cannot
// be had (offline, a host that fails, a worker of a version that does not answer).
function hostBuild() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => resolve(typeof e.data === 'string' ? e.data : null);
    navigator.serviceWorker.controller.postMessage('vantor-host-build', [channel.port2]);
    setTimeout(() => resolve(null), 10000);
  });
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
