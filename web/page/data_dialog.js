// "Your data": a button of the page beside the app's screen, and the dialog it opens: a backup
// of the save file (through the share sheet where the browser shares files, else a download),
// the history as CSV, a restore from a backup (replacing the history or merged with it, after
// the person has seen what each gives), whether the browser keeps the storage for good, and the
// date of the last backup. The checks, the merge and the CSV are the C++ core's
// (save/save_check.hpp, shell/backup.hpp, shell/csv_export.hpp), as on the desktop.
//
// Persistent storage is asked for when the first training day is saved and when the app is
// installed: until the browser grants it, it may clear the history under pressure, and a
// private window clears it when it closes; the dialog says so and offers the backup.
//
// Other parts of the page add their own part to the dialog with addDataSection().
import { $, app, continueVisit, page } from './state.js';
import {
  DATA_DIR, afterWriteBack, folderFS, whenSavingChanges, writeBack, writeBackFailing,
} from './persist.js';
import { log } from './services.js';
import { openAfterLate } from './late.js';

const OFFERED = '/tmp/vantor-offered.ini';
const LAST_BACKUP = 'vantor-chest-workout-last-backup';
const MAX_BYTES = 64 << 20;
const NOT_A_BACKUP = 'This file is not a backup of Vantor Chest Workout: ';
let opener = null;  // what had the focus when the dialog opened
const openHooks = [];

// [SECTION] For other parts of the page

// Adds a part of the dialog of its own: a <section> with a heading of `title`, placed after the
// dialog's own buttons and before its Close button, returned for the caller to fill. `onOpen`,
// if given, is called each time the dialog opens (to bring what the part shows up to date).
export function addDataSection(id, title, onOpen) {
  const section = document.createElement('section');
  section.id = id;
  const heading = document.createElement('h3');
  heading.id = id + '-title';
  heading.textContent = title;
  section.setAttribute('aria-labelledby', heading.id);
  section.append(heading);
  $('data-sections').append(section);
  if (onOpen) openHooks.push(onOpen);
  return section;
}

// [SECTION] What the dialog says

const wasm = (name) => app.module['_vantor_web_' + name];
// The text the wasm's vantor_web_NAME(...args) returns; a string argument is passed as UTF-8.
export function wasmText(name, ...args) {
  return app.module.UTF8ToString(app.module.ccall('vantor_web_' + name, 'number',
    args.map((a) => (typeof a === 'string' ? 'string' : 'number')), args));
}

// The same text read as JSON.
export function answer(name, ...args) {
  return JSON.parse(wasmText(name, ...args));
}

function plural(n, one, many) {
  return n + ' ' + (n === 1 ? one : many);
}

export function daysAndTotal(o) {
  return plural(o.days, 'training day', 'training days') + ', ' +
    plural(o.total, 'push-up', 'push-ups') + ' in all';
}

function longDate(date) {
  return new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' })
    .format(date);
}

function localIsoDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate());
}

function readLastBackup() {
  try {
    const at = Number(localStorage.getItem(LAST_BACKUP));
    return at > 0 ? new Date(at) : null;
  } catch (e) {
    return null;
  }
}

// The dialog's one line that says how the last thing asked of it went (a live region).
export function say(text) {
  $('data-said').textContent = text;
}

async function storageKept() {
  try {
    return navigator.storage && navigator.storage.persisted ? await navigator.storage.persisted()
      : false;
  } catch (e) {
    return false;
  }
}

// Brings what the dialog shows up to date; the parts that need no answer of the browser's
// (the summary, the other parts' own) before it shows, the storage's line when the browser has
// answered.
async function refresh() {
  const summary = answer('data_summary');
  $('data-summary').textContent = summary.saved
    ? 'Your history: ' + daysAndTotal(summary) + '.'
    : 'Nothing is saved yet: your history starts with your first training.';
  const last = readLastBackup();
  $('data-last-backup').textContent = last ? 'Last backup: ' + longDate(last) + '.'
    : 'No backup saved yet.';
  for (const fn of openHooks) fn();
  const kept = await storageKept();
  page.storagePersisted = kept;
  const storage = $('data-storage');
  storage.classList.toggle('data-warning', !kept);
  storage.textContent = kept
    ? 'This browser keeps your history in lasting storage: it is not cleared to make room.'
    : 'This browser may delete your history when it runs short of room, and a private window ' +
      'deletes it when it closes. Save a backup to keep it safe.';
}

// [SECTION] Backup and CSV

// Hands `text` to the person as the file `name`: the share sheet where the browser shares such
// a file, else a download. Resolves to 'shared', 'downloaded' or 'cancelled'.
export async function deliver(name, type, text) {
  const file = new File([text], name, { type });
  if (navigator.canShare && navigator.share) {
    let shareable = false;
    try {
      shareable = navigator.canShare({ files: [file] });
    } catch (e) { /* no file sharing */ }
    if (shareable) {
      try {
        await navigator.share({ files: [file], title: name });
        return 'shared';
      } catch (e) {
        if (e && e.name === 'AbortError') return 'cancelled';
        // Refused otherwise: the download still gives the file.
      }
    }
  }
  const url = URL.createObjectURL(file);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.hidden = true;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  return 'downloaded';
}

function saveText() {
  try {
    return folderFS().readFile(DATA_DIR + '/savedata.ini');
  } catch (e) {
    return null;
  }
}

// Saves a backup of the save file as the app has it now; `tell` says how it went.
async function saveBackup(tell = say) {
  const text = saveText();
  if (!text) {
    tell('There is nothing to back up yet: your history starts with your first training.');
    return;
  }
  const name = 'vantor-chest-workout-' + localIsoDate(new Date()) + '.ini';
  const how = await deliver(name, 'text/plain', text);
  if (how === 'cancelled') {
    tell('No backup was saved.');
    return;
  }
  try {
    localStorage.setItem(LAST_BACKUP, String(Date.now()));
  } catch (e) { /* the date is not kept */ }
  page.backups = (page.backups || 0) + 1;
  if ($('data-dialog').open) await refresh();
  tell(how === 'shared' ? 'The backup ' + name + ' was shared.'
    : 'The backup was saved as ' + name + ' in your downloads.');
}

// [SECTION] While saving fails

// "14:05" today, "3 March 2026, 14:05" on another day.
function momentText(when, now = new Date()) {
  const time = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit' }).format(when);
  return localIsoDate(when) === localIsoDate(now) ? time : longDate(when) + ', ' + time;
}

// The banner that stays while the browser's storage refuses the folder, below the screen's
// buttons: since when the progress is kept only in this page, and the backup that keeps it.
function setUpSavingBanner() {
  const banner = $('saving-banner');
  whenSavingChanges((since) => {
    banner.hidden = since === null;
    $('saving-said').textContent = '';
    if (since !== null) {
      $('saving-since').textContent = 'Since ' + momentText(since) + ', your progress is kept ' +
        'only in this page: this browser\'s storage refuses it.';
    }
  });
  $('saving-backup').addEventListener('click', () => saveBackup((text) => {
    $('saving-said').textContent = text;
  }));
}

async function exportCsv() {
  const csv = app.module.UTF8ToString(wasm('csv')());
  const name = 'vantor-chest-workout-' + localIsoDate(new Date()) + '.csv';
  const how = await deliver(name, 'text/csv', csv);
  if (how !== 'cancelled') {
    say(how === 'shared' ? 'The history ' + name + ' was shared.'
      : 'The history was saved as ' + name + ' in your downloads.');
  }
}

// [SECTION] Restore

function showChoice(on) {
  $('data-choice').hidden = !on;
}

async function offered(file) {
  showChoice(false);
  if (!file) return;
  if (file.size > MAX_BYTES) {
    say(NOT_A_BACKUP + 'it is larger than 64 MiB. Nothing was changed.');
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const FS = folderFS();
  try {
    FS.mkdirTree('/tmp');
  } catch (e) { /* there */ }
  FS.writeFile(OFFERED, bytes);
  const checked = answer('offer');
  if (checked.refusal) {
    FS.unlink(OFFERED);
    say(NOT_A_BACKUP + checked.refusal + '. Nothing was changed.');
    return;
  }
  say('');
  $('data-replace-says').textContent = 'Replace: your history becomes the backup\'s, ' +
    daysAndTotal(checked.replace) + '.';
  $('data-merge-says').textContent = 'Merge: your history and the backup\'s together, ' +
    daysAndTotal(checked.merge) + '.';
  showChoice(true);
  $('data-merge').focus();
}

function restore(merge) {
  showChoice(false);
  const why = app.module.UTF8ToString(wasm('restore')(merge ? 1 : 0));
  if (why) {
    say('The backup could not be restored: ' + why + '. Nothing was changed.');
    return;
  }
  log((merge ? 'merged' : 'restored') + ' a backup; the save file before it is kept beside it');
  startAgainWithIt(merge ? 'Merged' : 'Restored');
}

// After a restore: written to the browser's storage first, then the app starts again on it.
// A storage that refuses keeps it here, tried again as every save is. `done` is "Restored" or
// "Merged".
export function startAgainWithIt(done) {
  say(done + '. The app starts again with it in a moment.');
  page.restored = (page.restored || 0) + 1;
  const started = page.syncs;
  writeBack();
  const wait = () => {
    if (page.syncs > started && !page.syncPending) {
      continueVisit();
    } else if (writeBackFailing()) {
      say(done + ' in this page, but this browser\'s storage ' +
          'refuses it for now: it is kept while this page stays open and saved as soon as it can be.');
    } else {
      setTimeout(wait, 50);
    }
  };
  wait();
}

// [SECTION] Asking to keep the storage

let askedToKeep = false;

// Asks once a start for the saved days; installing asks again, since browsers grant it more
// readily to an installed app.
function askToKeep(why, again = false) {
  if ((askedToKeep && !again) || !navigator.storage || !navigator.storage.persist) return;
  askedToKeep = true;
  navigator.storage.persist().then((granted) => {
    page.storagePersisted = granted;
    log('asked to keep the storage (' + why + '): ' + (granted ? 'granted' : 'not granted'));
  }, () => {});
}

// The first training day saved (or one saved before): the history is worth keeping. The save
// file is read by the app's own reader, as the dialog's summary is.
function daysSaved() {
  return app.started ? answer('data_summary').days : 0;
}

// [SECTION] Set-up

// Shows the button and wires the dialog; called once the app runs.
export function setUpDataDialog() {
  const dialog = $('data-dialog');
  const button = $('your-data');
  button.hidden = false;
  placeDataButton();
  // What the dialog shows comes from the wasm's later part: it opens once that is in (at once,
  // but for a press within moments of the start).
  button.addEventListener('click', () => {
    opener = document.activeElement;
    openAfterLate(() => {
      if (dialog.open) return;
      say('');
      showChoice(false);
      refresh();
      dialog.showModal();
      $('data-backup').focus();
    });
  });
  dialog.addEventListener('close', () => {
    showChoice(false);
    try {
      folderFS().unlink(OFFERED);
    } catch (e) { /* none offered */ }
    (opener && opener.focus ? opener : button).focus();
  });
  $('data-close').addEventListener('click', () => dialog.close());
  $('data-backup').addEventListener('click', () => saveBackup());
  setUpSavingBanner();
  $('data-csv').addEventListener('click', () => exportCsv());
  const picker = $('data-file');
  $('data-restore').addEventListener('click', () => {
    picker.value = '';
    picker.click();
  });
  picker.addEventListener('change', () => offered(picker.files && picker.files[0]));
  $('data-replace').addEventListener('click', () => restore(false));
  $('data-merge').addEventListener('click', () => restore(true));
  $('data-choice-cancel').addEventListener('click', () => {
    showChoice(false);
    say('Nothing was changed.');
    $('data-restore').focus();
  });

  if (daysSaved() >= 1) askToKeep('training days saved');
  afterWriteBack(() => {
    if (daysSaved() >= 1) askToKeep('the first training day saved');
  });
  window.addEventListener('appinstalled', () => askToKeep('installed', true));
}

// Puts the button beside the screen, or in the band above it (painting's place.button).
export function placeDataButton() {
  const at = page.place && page.place.button;
  const button = $('your-data');
  if (!at || !button) return;
  button.style.top = at.top + 'px';
  if (at.beside) {
    button.style.left = at.left + 'px';
    button.style.right = '';
  } else {
    button.style.left = '';
    button.style.right = at.right + 'px';
  }
}
