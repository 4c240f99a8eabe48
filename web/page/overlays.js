// The HTML overlays over the canvas: the number dialog, the message box, the consent card and
// the house adverts. One shows at a time, oldest first, and takes every press while it shows.
// They are laid out in screen units inside a .stage placed over the screen as the canvas is.
import { stageTransform } from './layout.js';
import { $, app, page } from './state.js';
import { place } from './painting.js';
import { WHOLE_NUMBER_HINT, afterOverlays, coverScreen, overlayShown, wholeNumber } from './access.js';

const queue = [];
export const overlaysWaiting = () => queue.map((o) => o.overlay);

function openOverlay(open, name) {
  open.overlay = name;
  queue.push(open);
  if (queue.length === 1) open();
}

function closeOverlay() {
  queue.shift();
  if (queue.length > 0) {
    queue[0]();
  } else {
    afterOverlays();
  }
}

// Puts a card at the middle of the band above the advert (y 500), never above y 40.
function placeCard(dialog) {
  const card = dialog.querySelector('.card');
  if (!card) return;
  const h = card.offsetHeight;
  card.style.top = Math.max(40, 500 - h / 2) + 'px';
}

// Lays every stage over the screen where it sits now, and the open cards on them.
export function placeOverlays() {
  const t = stageTransform(place);
  for (const el of document.querySelectorAll('.stage')) el.style.transform = t;
  for (const d of document.querySelectorAll('dialog[open]')) placeCard(d);
}

function show(dialog) {
  dialog.querySelector('.stage').style.transform = stageTransform(place);
  dialog.showModal();
  overlayShown(dialog);
  placeCard(dialog);
}

// Closes `dialog` once, calling `done` the first time only.
function once(dialog, done) {
  let finished = false;
  return function () {
    if (finished) return;
    finished = true;
    if (dialog.open) {
      coverScreen(dialog);
      dialog.close();
    }
    done.apply(null, arguments);
    closeOverlay();
  };
}

// The field keeps what is typed; only an optional minus sign and digits confirm (wholeNumber,
// as in the window), anything else keeps the dialog open with a hint under the field.
export function askInteger(id, prompt, proposed, min, max) {
  openOverlay(() => {
    const dialog = $('number-dialog');
    const input = $('number-input');
    const ok = $('number-ok');
    const hint = $('number-hint');
    $('number-prompt').textContent = prompt;
    input.value = String(Math.min(max, Math.max(min, proposed)));
    const finish = once(dialog, (confirmed, value) => {
      app.module._vantor_web_dialog_done(id, confirmed ? 1 : 0, confirmed ? value : 0);
    });
    const refuse = (refused) => {
      hint.textContent = refused ? WHOLE_NUMBER_HINT : '';
      hint.hidden = !refused;
      if (refused) {
        input.setAttribute('aria-invalid', 'true');
        placeCard(dialog);
      } else {
        input.removeAttribute('aria-invalid');
      }
    };
    const confirm = () => {
      if (input.value === '') return;
      const value = wholeNumber(input.value, min, max);
      if (value === null) {
        refuse(true);
        return;
      }
      finish(true, value);
    };
    const refresh = () => { ok.disabled = input.value === ''; };
    const step = (by) => {
      const now = wholeNumber(input.value, min, max);
      input.value = String(Math.min(max, Math.max(min, (now === null ? min : now) + by)));
      refuse(false);
      refresh();
    };
    input.oninput = () => {
      if (!hint.hidden) refuse(false);
      refresh();
    };
    input.onkeydown = (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        confirm();
      } else if (e.key === 'ArrowUp') {
        e.preventDefault();
        step(1);
      } else if (e.key === 'ArrowDown') {
        e.preventDefault();
        step(-1);
      }
    };
    $('number-minus').onclick = () => step(-1);
    $('number-plus').onclick = () => step(1);
    ok.onclick = confirm;
    $('number-cancel').onclick = () => finish(false, 0);
    dialog.oncancel = (e) => {
      e.preventDefault();
      finish(false, 0);
    };
    refuse(false);
    refresh();
    show(dialog);
    input.focus();
    input.select();
  }, 'integer');
}

export function messageBox(text) {
  openOverlay(() => {
    const dialog = $('message-dialog');
    $('message-text').textContent = text;
    const finish = once(dialog, () => {});
    $('message-ok').onclick = () => finish();
    dialog.oncancel = (e) => {
      e.preventDefault();
      finish();
    };
    show(dialog);
  }, 'message');
}

// The consent card: what the app asks and, in words, what Allow does.
export function consent(question, explains) {
  openOverlay(() => {
    const dialog = $('consent-dialog');
    $('consent-title').textContent = question;
    $('consent-explains').textContent = explains;
    const finish = once(dialog, (allowed) => app.module._vantor_web_consent_done(allowed ? 1 : 0));
    $('consent-allow').onclick = () => finish(true);
    $('consent-deny').onclick = () => finish(false);
    dialog.oncancel = (e) => {
      e.preventDefault();
      finish(false);
    };
    show(dialog);
  }, 'consent');
}

// How the interstitial's picture stands (the app shows the interstitial once it is ready): 0
// not loaded yet, 1 loaded, 2 failed to load.
export function interstitialPicture() {
  const picture = $('interstitial').querySelector('img');
  const loaded = picture ? picture.dataset.loaded : 'no';
  return loaded === 'yes' ? 1 : loaded === 'no' ? 2 : 0;
}

export function showInterstitial() {
  openOverlay(() => {
    const dialog = $('interstitial');
    const finish = once(dialog, () => {});
    $('interstitial-close').onclick = () => finish();
    dialog.oncancel = (e) => {
      e.preventDefault();
      finish();
    };
    show(dialog);
  }, 'interstitial');
}

// The house adverts' labels, from the same table as the canvas's button labels.
export function labelAdverts(labels) {
  for (const el of document.querySelectorAll('[data-label]')) {
    const label = labels[el.dataset.label];
    if (!label) continue;
    el.textContent = label.text;
    el.style.fontSize = label.size + 'px';
    el.style.color = label.color;
  }
}

// The house adverts' pictures (data-src in the page) load after the first frame: each is an SVG
// document of its own, which the first frame need not wait for.
// The app, asleep between frames, is told when one has come (it polls the interstitial's).
export function loadAdvertImages() {
  const told = () => { if (app.started) app.module._vantor_web_interstitial_picture(); };
  for (const img of document.querySelectorAll('img[data-src]')) {
    img.addEventListener('load', () => { img.dataset.loaded = 'yes'; told(); }, { once: true });
    img.addEventListener('error', () => { img.dataset.loaded = 'no'; told(); }, { once: true });
    img.src = img.dataset.src;
    img.removeAttribute('data-src');
  }
}

// The banner comes up with its picture, never without: until that has loaded it stays hidden.
export function showBanner() {
  const banner = $('banner');
  banner.onclick = () => app.module._vantor_web_banner();
  const picture = banner.querySelector('img');
  const reveal = () => { banner.hidden = false; };
  if (picture.getAttribute('src') && picture.complete) {
    reveal();
  } else {
    picture.addEventListener('load', reveal, { once: true });
    picture.addEventListener('error', reveal, { once: true });
  }
}

// Says over the page that the app is open in another tab; the page then does nothing more.
// Says that the app runs in another tab or window (`on`), or no longer (this page takes over).
export function elsewhere(on = true) {
  page.openElsewhere = on;
  document.body.classList.toggle('elsewhere', on);
  $('elsewhere').hidden = !on;
}
