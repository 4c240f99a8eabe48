// The offline copy of Vantor Chest Workout. Every file of the build is cached when this worker
// installs; the cache's name carries a hash of the build's content, so a new build installs a
// new cache and, once it takes over, removes the old one. Requests are answered from the cache
// first and from the network only for what the build did not list.
'use strict';

const VERSION = '/*VANTOR_VERSION*/';
const CACHE = 'vantor-' + VERSION;
const FILES = /*VANTOR_FILES*/ [];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('vantor-') && n !== CACHE)
        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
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

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window' }).then((windows) => {
    if (windows.length > 0) return windows[0].focus();
    return self.clients.openWindow('./');
  }));
});
