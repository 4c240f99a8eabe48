// How the reminders of training days reach the person in the browser, and the "Reminders" part
// of the "Your data" dialog.
//
// While the app is open, the app shows a due reminder itself (platform/web's BrowserNotifier,
// through services.notify). With the app closed, only the service worker can: the page asks the
// browser to wake it with Periodic Background Sync whenever the browser lets it (notifications
// allowed; Chromium-based browsers grant the sync to installed apps, at about one wake a day
// of their own choosing), and the worker shows what is due (web/sw.js). Everywhere, the
// dialog's Add to calendar hands the next reminder to the person's own calendar as an .ics
// event (made by the app's core: shell/calendar.hpp), which calls them back on the minute.
import { $, app, page } from './state.js';
import { askNotificationPermission, log } from './services.js';
import { REMINDER_SYNC, REMINDER_SYNC_MS } from './reminders.js';

// The worker's registration, or null (none yet, or no service workers here).
async function registration() {
  if (!navigator.serviceWorker || !navigator.serviceWorker.getRegistration) return null;
  try {
    return (await navigator.serviceWorker.getRegistration()) || null;
  } catch (e) {
    return null;
  }
}

const notificationsAllowed = () => typeof Notification !== 'undefined' &&
  Notification.permission === 'granted';

// Asks the browser to wake the worker for the reminders, when notifications are allowed and
// the browser has Periodic Background Sync. The browser decides whether it lets this page (it
// refuses a tab that is not installed): a refusal is logged, never shown. Resolves whether the
// sync is registered.
export async function registerReminderSync() {
  if (!notificationsAllowed() || !navigator.serviceWorker) return false;
  const reg = await navigator.serviceWorker.ready;
  if (!reg.periodicSync) return false;
  try {
    await reg.periodicSync.register(REMINDER_SYNC, { minInterval: REMINDER_SYNC_MS });
    page.reminderSync = true;
    return true;
  } catch (e) {
    page.reminderSync = false;
    log('reminders with the app closed: the browser does not wake this page (' +
        (e && e.name ? e.name : e) + ')');
    return false;
  }
}

// How reminders reach the person on this device: 'closed' (the worker is woken), 'open' (only
// while the app runs), 'blocked' (notifications refused or missing).
export async function howRemindersReach() {
  if (typeof Notification === 'undefined' || Notification.permission === 'denied') {
    return 'blocked';
  }
  if (notificationsAllowed()) {
    const reg = await registration();
    if (reg && reg.periodicSync) {
      try {
        if ((await reg.periodicSync.getTags()).includes(REMINDER_SYNC)) return 'closed';
      } catch (e) { /* not to be had: only while open */ }
    }
  }
  return 'open';
}

export const REACH = {
  closed: 'On this device, reminders are shown even when the app is closed, about once a day at ' +
    'the browser\u2019s choice \u2014 add them to your calendar to be reminded on the minute.',
  open: 'On this device, reminders are shown only while the app is open \u2014 add them to ' +
    'your calendar.',
  blocked: 'On this device, reminders are not shown: this browser does not let the app notify ' +
    '\u2014 add them to your calendar.',
  off: 'Reminders are off: none is shown, and those that fall due meanwhile are dropped. The ' +
    'next one is still set at each training day \u2014 add it to your calendar if you wish.',
};

// [SECTION] Add to calendar

// "Saturday 7 March at 07:30" of a local "YYYY-MM-DDTHH:MM:SS".
export function reminderWhen(iso) {
  const [date, time] = iso.split('T');
  const [y, mo, d] = date.split('-').map(Number);
  const [h, mi] = time.split(':').map(Number);
  const at = new Date(0);
  at.setFullYear(y, mo - 1, d);
  at.setHours(h, mi, 0, 0);
  return new Intl.DateTimeFormat('en-GB', {
    weekday: 'long', day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit',
  }).format(at);
}

// The next reminder as the app makes it: { ics, name, fireTime } or { none } or { refusal }.
function nextEvent() {
  const made = app.module._vantor_web_calendar(Date.now() / 1000);
  return JSON.parse(app.module.UTF8ToString(made));
}

// The dialog's part: the switch, what reaches the person here, and Add to calendar. `deliver`
// hands a file to the person (the data dialog's: the share sheet, else a download); `say` is the
// dialog's status line.
export function addReminderSection(addDataSection, deliver, say) {
  // The switch: the app's preference, which the worker reads from the stored folder.
  const label = document.createElement('label');
  label.className = 'rest-cues-switch';
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'reminders-switch';
  label.append(box, ' Reminders');
  const reach = document.createElement('p');
  reach.id = 'reminders-reach';
  const button = document.createElement('button');
  button.id = 'add-to-calendar';
  button.type = 'button';
  button.className = 'button secondary';
  const next = document.createElement('p');
  next.id = 'reminders-next';
  button.setAttribute('aria-describedby', next.id);
  let event = { none: true };

  // Brings the part up to date each time the dialog opens.
  const refresh = async () => {
    const on = app.module._vantor_web_reminders() === 1;
    box.checked = on;
    event = nextEvent();
    const none = !event.ics;
    button.textContent = none ? 'Add to calendar: no reminder yet' : 'Add to calendar';
    button.setAttribute('aria-disabled', String(none));
    next.textContent = event.ics ? 'Your next reminder: ' + reminderWhen(event.fireTime) + '.'
      : event.refusal ? 'The reminders could not be read: ' + event.refusal + '.'
        : 'No reminder is pending: each training day you finish sets one for two days later.';
    // Allowed since the app started (in the browser's own settings, say): registered now.
    if (on && !page.reminderSync) {
      await Promise.race([registerReminderSync().catch(() => false),
                          new Promise((resolve) => setTimeout(resolve, 2000))]);
    }
    reach.textContent = on ? REACH[await howRemindersReach()] : REACH.off;
    page.reminderViews = (page.reminderViews || 0) + 1;
  };

  box.addEventListener('change', () => {
    if (!app.started) return;
    app.module._vantor_web_set_reminders(box.checked ? 1 : 0);
    page.syncData();  // into IndexedDB at once: the worker reads it there, and the tab may close
    if (box.checked) askNotificationPermission();  // this press may ask for leave to notify
    refresh().catch(() => {});
  });

  button.addEventListener('click', async () => {
    if (!event.ics) {
      say(next.textContent);
      return;
    }
    const when = reminderWhen(event.fireTime);
    const how = await deliver(event.name, 'text/calendar', event.ics);
    if (how === 'cancelled') {
      say('Nothing was added to your calendar.');
      return;
    }
    page.calendarEvents = (page.calendarEvents || 0) + 1;
    say(how === 'shared' ? 'The reminder of ' + when + ' was shared: choose your calendar.'
      : 'The reminder of ' + when + ' was saved as ' + event.name + ' in your downloads: open ' +
        'it to add it to your calendar.');
  });

  const section = addDataSection('reminders-section', 'Reminders', () => {
    refresh().catch((e) => log('the reminders part could not be shown: ' + e));
  });
  section.append(label, reach, button, next);
}
