// The wasm's later part (vantor.late.wasm): the code that only the data dialog, the progress view
// and the sync run, which the build splits from the app's wasm (web/split_wasm.py, the same
// compiled C++), so that the app's first frame waits for less. The page asks for it once the
// app's first frame is drawn; it shares the first part's memory, table and globals, and fills
// the table's slots of its functions when it is instantiated.
//
// Until then each of those functions is a placeholder that throws: the exports of web/late.cpp
// and web/sync_bridge.cpp are called only through openAfterLate() or once whenLate() resolved.
// The app's own frames never reach the later part (the build keeps everything they may reach,
// through a pointer too, in the first part).
import { assets } from './assets.js';
import { mark, page } from './state.js';
import { log } from './services.js';
import { messageBox } from './overlays.js';

let first = null;  // the first part's exports, which the later part imports
let loading = null;  // the later part on its way (null again after a failure, to be asked again)

// The imports of the first part: its placeholders, one per later function in its table.
export function withPlaceholders(imports) {
  imports.placeholder = new Proxy({}, {
    get: (target, slot) => () => {
      throw new Error('the later part of the app is not loaded yet (table slot ' + String(slot) +
        ')');
    },
  });
  return imports;
}

// The first part is instantiated: the later part imports its exports.
export function firstPartRunning(exports) {
  first = exports;
}

// Loads the later part (once); resolves when its functions are in the table.
export function whenLate() {
  if (page.lateLoaded) return Promise.resolve();
  if (!first) return Promise.reject(new Error('the app is not running yet'));
  if (!loading) {
    const late = assets.late;
    loading = fetch(late.file, { credentials: 'same-origin', integrity: late.integrity })
      .then((response) => {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.instantiate(bytes, { primary: first }))
      .then(() => {
        page.lateLoaded = true;
        mark('vantor-late');
      })
      .catch((e) => {
        loading = null;
        log('the later part of the app could not be loaded: ' + e);
        throw e;
      });
  }
  return loading;
}

// Opens what needs the later part (a dialog): at once when it is in, else when it arrives; where
// it cannot be had now (offline before the offline copy was made, or a host that sends another
// build's part, updated in between) the person is told, and the next try asks for it again.
export function openAfterLate(open) {
  if (page.lateLoaded) {
    open();
    return;
  }
  whenLate().then(open, (e) => messageBox('This could not be opened: part of the app did not ' +
    'load (' + e.message + '). Try again in a moment, or reload the page once online.'));
}

// Settles once the later part is in or could not be had (for the offline copy's worker, which
// then takes it from the HTTP cache rather than asking the server a second time).
export function lateSettled() {
  return whenLate().catch(() => {});
}
