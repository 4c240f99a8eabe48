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

export function registerWorker() {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })
      .catch((e) => log('no offline copy: ' + e));
  });
}
