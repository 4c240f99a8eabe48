// The "Sync with a WebDAV folder" part of the Your data dialog: the folder's address, the user,
// the app password, Sync now, Stop syncing, and the last sync's time and outcome in one line
// (a live region, so a screen reader hears how a sync ended). The password field is emptied as
// soon as the password is kept, and never filled again: a kept password is only said to be kept.
import { onSyncState, setUpSync, stopSync, syncNow, syncState } from './sync.js';

const BROWSER_PLACE = 'The app password is kept in this browser\'s password manager.';
const PAGE_PLACE = 'The app password is kept in this site\'s storage in this browser, unless ' +
  'the browser\'s password manager takes it: anyone who can use this browser profile, or read ' +
  'its files, can read it there. Use an app password made for this app alone.';

function field(section, id, label, attributes) {
  const wrap = document.createElement('label');
  wrap.className = 'field';
  wrap.htmlFor = id;
  wrap.textContent = label;
  const input = document.createElement('input');
  input.id = id;
  for (const [name, value] of Object.entries(attributes)) input.setAttribute(name, value);
  section.append(wrap, input);
  return input;
}

function button(section, id, text, kind) {
  const b = document.createElement('button');
  b.type = 'button';
  b.id = id;
  b.className = 'button ' + kind;
  b.textContent = text;
  section.append(b);
  return b;
}

// Fills `section` (an element of the dialog) and returns what the dialog calls when it opens.
export function fillSyncSection(section) {
  const status = document.createElement('p');
  status.id = 'sync-status';
  status.setAttribute('aria-live', 'polite');
  section.append(status);
  const url = field(section, 'sync-url', 'Folder address', {
    type: 'url', autocomplete: 'url', inputmode: 'url', spellcheck: 'false',
    placeholder: 'https://cloud.example/remote.php/dav/files/you/Vantor/',
  });
  const user = field(section, 'sync-user', 'User name', {
    type: 'text', autocomplete: 'username', spellcheck: 'false', autocapitalize: 'off',
  });
  const password = field(section, 'sync-password', 'App password', {
    type: 'password', autocomplete: 'current-password',
  });
  // Where the password is, and who can read it there.
  const where = document.createElement('p');
  where.id = 'sync-password-place';
  section.append(where);
  const now = button(section, 'sync-now', 'Sync now', 'primary');
  const stop = button(section, 'sync-stop', 'Stop syncing', 'secondary');

  let wasSetUp = false;
  const show = (state) => {
    // Syncing stopped (here or from another part of the page): what it kept goes from the form.
    if (wasSetUp && !state.setUp) {
      url.value = '';
      user.value = '';
      password.value = '';
    }
    wasSetUp = state.setUp;
    status.textContent = state.line;
    stop.disabled = !state.setUp;
    password.placeholder = state.setUp ? 'Kept (not shown); type a new one to change it' : '';
    where.textContent = !state.setUp ? PAGE_PLACE.replace('is kept', 'will be kept')
      : state.passwordPlace === 'browser' ? BROWSER_PLACE : PAGE_PLACE;
    if (state.setUp && document.activeElement !== url) url.value = state.folder;
    if (state.setUp && document.activeElement !== user) user.value = state.user;
  };
  onSyncState(show);

  now.addEventListener('click', async () => {
    now.disabled = true;
    status.textContent = 'Syncing…';
    const state = syncState();
    const changed = password.value !== '' || !state.setUp || url.value.trim() !== state.folder ||
      user.value.trim() !== state.user;
    const typed = password.value;
    password.value = '';
    let outcome;
    if (changed) {
      outcome = await setUpSync(url.value, user.value, typed);
    } else {
      outcome = await syncNow();
    }
    now.disabled = false;
    // A refusal before anything was kept (the address, a missing field) is said here.
    if (outcome && (outcome.refused || !syncState().setUp)) status.textContent = outcome.line;
    else show(syncState());
  });
  stop.addEventListener('click', () => {
    stopSync();
    show(syncState());
  });
  return () => show(syncState());
}
