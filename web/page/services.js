// The browser's services the app asks for: the local clock, the log, new tabs, keeping the
// screen on, notifications and the notice line, the share sheet.
import { $, app, page } from './state.js';

// The date-time value of a local wall-clock moment: days since 1899-12-30 00:00 with the time
// of day as the fraction.
export function localNow(date) {
  const local = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(),
                         date.getMinutes(), date.getSeconds(), date.getMilliseconds());
  return (local - Date.UTC(1899, 11, 30)) / 86400000;
}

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

export function askNotificationPermission() {
  if (!('Notification' in window) || Notification.permission !== 'default') return;
  try {
    const asked = Notification.requestPermission();
    if (asked && asked.catch) asked.catch(() => {});
  } catch (e) { /* browsers without the promise form */ }
}

export function notify(title, message) {
  if (!('Notification' in window) || Notification.permission !== 'granted') return false;
  const options = { body: message, icon: 'icons/icon-192.png', tag: 'vantor-reminder' };
  if (navigator.serviceWorker && navigator.serviceWorker.controller) {
    navigator.serviceWorker.ready.then((r) => r.showNotification(title, options), () => {});
    return true;
  }
  try {
    new Notification(title, options);
    return true;
  } catch (e) {
    return false;
  }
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
