// The page's parts that only the Your data dialog, the progress view, the sync and the
// reminders use: a module of their own, which the page imports once its first frame is drawn
// (web/page/main.js), so that its bytes do not share a slow link with the wasm before that.
import { addDataSection, deliver, placeDataButton, say, setUpDataDialog } from './data_dialog.js';
import { openProgress, placeProgressButton, setUpProgress } from './progress.js';
import { setUpSync, startSyncing, stopSync, syncNow, syncState } from './sync.js';
import { fillSyncSection } from './sync_section.js';
import { fillKeptSection } from './kept_copies.js';
import { addReminderSection, registerReminderSync } from './remind.js';
import { orderPageButtons } from './access.js';
import { setUpCues } from './cues.js';
import { whenNotificationsAllowed } from './services.js';

export { addDataSection, setUpSync, stopSync, syncNow, syncState };

// The buttons beside the screen follow its place (the page calls this at each resize).
export function placeButtons() {
  placeDataButton();
  placeProgressButton();
  orderPageButtons(['your-data', 'your-progress']);
}

// The Your data and progress buttons and their dialogs, the sync, the reminders, the copies
// kept aside and the rest cues' switch: set up once the app runs.
export function setUpParts() {
  setUpDataDialog();
  setUpProgress();
  orderPageButtons(['your-data', 'your-progress']);
  // The data dialog opens the progress view too.
  const progressPart = addDataSection('progress-section', 'Your progress');
  const openIt = document.createElement('button');
  openIt.id = 'data-progress';
  openIt.type = 'button';
  openIt.className = 'button secondary your-progress-open';
  openIt.textContent = 'See your calendar, chart and streak';
  openIt.setAttribute('aria-haspopup', 'dialog');
  openIt.addEventListener('click', openProgress);
  progressPart.append(openIt);
  startSyncing();
  // Reminders with the app closed, where the browser lets the worker be woken; and the
  // reminders' part of the Your data dialog.
  registerReminderSync().catch(() => {});
  whenNotificationsAllowed(() => registerReminderSync().catch(() => {}));
  addReminderSection(addDataSection, deliver, say);
  // The copies kept aside, listed afresh each time the dialog opens.
  let keptOpened = () => {};
  keptOpened = fillKeptSection(addDataSection('kept-section', 'Copies kept aside',
                                              () => keptOpened()));
  // The sync's part of the Your data dialog.
  let syncOpened = () => {};
  syncOpened = fillSyncSection(addDataSection('sync-section', 'Sync with a WebDAV folder',
                                              () => syncOpened()));
  setUpCues(addDataSection);
}
