// The browser's services the app asks for: the local clock, the log, new tabs, keeping the
// screen on, notifications and the notice line, the share sheet.
import { $, app, page } from './state.js';
import { NOTIFICATION_TAG, claimShowing, localNow as localDateTime } from './reminders.js';

// The date-time value of a local wall-clock moment (reminders.js, which the worker shares).
export const localNow = localDateTime;

export function log(text) {
  console.log('vantor: ' + text);
}

export function openUrl(address) {
  page.lastUrl = address;
  window.open(address, '_blank', 'noopener');
}

let wantAwake = false;
let wakeLock = null;

function keepAwakeNow() {
  if (!navigator.wakeLock || wakeLock || document.visibilityState !== 'visible') return;
  navigator.wakeLock.request('screen').then((lock) => {
    wakeLock = lock;
    lock.addEventListener('release', () => { wakeLock = null; });
  }, () => {});
}

// Keeps the screen on; the browser lets go when the page is hidden, so it is asked again on
// return (keepAwakeAgain).
export function keepAwake() {
  wantAwake = true;
  keepAwakeNow();
}

export function keepAwakeAgain() {
  if (wantAwake) keepAwakeNow();
}

const allowedHooks = [];

// Calls `fn` when the person allows notifications at the app's question.
export function whenNotificationsAllowed(fn) {
  allowedHooks.push(fn);
}

export function askNotificationPermission() {
  if (!('Notification' in window) || Notification.permission !== 'default') return;
  try {
    const asked = Notification.requestPermission();
    if (asked && asked.then) {
      asked.then((answer) => {
        if (answer === 'granted') for (const fn of allowedHooks) fn();
      }, () => {});
    }
  } catch (e) { /* browsers without the promise form */ }
}

// Shows a reminder: through the service worker's registration where it controls the page (a
// phone shows no page-made Notification), else as a page Notification. A reminder with an `id`
// is claimed first in the ledger it shares with the worker (reminders.js), so one the worker
// showed while the app was closed is not shown again; a ledger that cannot be opened shows it
// anyway (twice rather than never). False when notifications are not allowed.
export function notify(title, message, id, data) {
  if (!('Notification' in window) || Notification.permission !== 'granted') return false;
  // It stays until the person taps or dismisses it, as an alarm does.
  const options = { body: message, icon: 'icons/icon-192.png', tag: NOTIFICATION_TAG, data,
                    requireInteraction: true };
  const show = () => {
    if (navigator.serviceWorker && navigator.serviceWorker.controller) {
      navigator.serviceWorker.ready.then((r) => r.showNotification(title, options), () => {});
      return;
    }
    try {
      new Notification(title, options);
    } catch (e) {
      log('a reminder could not be shown: ' + e);
    }
  };
  const claimed = id && globalThis.indexedDB
    ? claimShowing(indexedDB, id, Date.now()).catch(() => true) : Promise.resolve(true);
  claimed.then((first) => {
    if (first) {
      show();
    } else {
      log('reminder ' + id + ' was shown already');
    }
  });
  return true;
}

let noticeTimer = 0;
export function notice(title, message) {
  const el = $('notice');
  el.textContent = title + ': ' + message;
  el.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { el.hidden = true; }, 8000);
}

export function canShare() {
  return typeof navigator.share === 'function';
}

// The network's own share page, for a browser without a share sheet: the message goes to the
// clipboard first (the page still has the focus the Allow press gave it), then the page opens in
// a new tab that cannot reach back here. Says whether the tab opened and the message was copied.
export function sharePage(address, message) {
  page.lastUrl = address;
  let copying = Promise.resolve(false);
  try {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      copying = navigator.clipboard.writeText(message).then(() => true, () => false);
    }
  } catch (e) { /* no clipboard */ }
  let opened = false;
  try {
    const tab = window.open(address, '_blank');
    if (tab) {
      try {
        tab.opener = null;
      } catch (e) { /* already cut off */ }
      opened = true;
    }
  } catch (e) { /* refused */ }
  copying.then((copied) => app.module._vantor_web_share_page_done(opened ? 1 : 0, copied ? 1 : 0));
}

export function share(message, link) {
  navigator.share({ text: message, url: link }).then(
    () => app.module._vantor_web_share_done(1),
    () => app.module._vantor_web_share_done(0));
}
