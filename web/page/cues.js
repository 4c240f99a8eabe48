// The cues at the end of a rest in the browser (the app raises them: platform/web's BrowserCues):
// a soft tick at 3, 2 and 1, and at the end a chime, a short double vibration where the device
// has one and, when the page is hidden then, a system notification through the service worker's
// registration (a phone shows no page-made Notification), which brings the app to the front when
// tapped (web/sw.js). The sounds are our own, synthesised as the window's are; none plays before
// a press has unlocked audio. Leave to notify is asked at Start Today, never at load; refused,
// the cues stay sound and vibration. The switch "Rest sounds and vibration" lives in the "Your
// data" dialog and in the data folder's preferences file, through the app.
import { app, page } from './state.js';
import { audioContext } from './sound.js';

export const REST_TAG = 'vantor-rest';
const VIBRATION = [120, 90, 120];

// The tones, as the window has them (platform/sdl/sdl_services.cpp): every one rises within a
// few milliseconds and fades to silence at its end.
const sine = (hz, t) => Math.sin(2 * Math.PI * hz * t);
function bell(hz, t) {
  if (t < 0) return 0;
  const rise = Math.min(1, t / 0.002);
  return rise * (0.62 * Math.exp(-t / 0.16) * sine(hz, t) +
                 0.25 * Math.exp(-t / 0.07) * sine(hz * 2.76, t) +
                 0.13 * Math.exp(-t / 0.04) * sine(hz * 5.40, t));
}
const TONES = {
  tick: {
    duration: 0.035, fade: 0.003,
    at: (t) => 0.20 * Math.min(1, t / 0.002) * Math.exp(-t / 0.008) *
      (0.8 * sine(1046.5, t) + 0.2 * sine(2093, t)),
  },
  chime: {
    duration: 0.450, fade: 0.060,
    at: (t) => 0.42 * bell(1318.5, t) + 0.36 * bell(1760, t - 0.110),
  },
};

// The tones' samples, made at one rate in short slices from the first press on (prepareTones),
// so that no cue synthesises a tone in the task that plays it: a rest that runs out in a
// catch-up after a hidden spell plays its chime there, and made there on a slow phone the chime
// alone was a task of 80 ms. A tone asked for before its slices are done is finished at once.
const RATE = 48000;
const SLICE = 4096;  // samples a task
const samples = new Map();  // tone name -> { data: Float32Array, done: samples made }
function fill(name, upTo) {
  const tone = TONES[name];
  let made = samples.get(name);
  if (!made) {
    made = { data: new Float32Array(Math.floor(tone.duration * RATE)), done: 0 };
    samples.set(name, made);
  }
  const end = Math.min(upTo, made.data.length);
  for (let i = made.done; i < end; i++) {
    const t = i / RATE;
    made.data[i] = Math.min(1, (tone.duration - t) / tone.fade) * tone.at(t);
  }
  made.done = Math.max(made.done, end);
  return made;
}

let preparing = false;
export function prepareTones() {
  if (preparing) return;
  preparing = true;
  const step = () => {
    for (const name of Object.keys(TONES)) {
      const made = samples.get(name);
      if (made && made.done === made.data.length) continue;
      fill(name, (made ? made.done : 0) + SLICE);
      setTimeout(step, 0);
      return;
    }
  };
  step();
}

const buffers = new Map();  // tone name -> AudioBuffer of the context it was made for
function buffer(audio, name) {
  const made = buffers.get(name);
  if (made && made.context === audio) return made.buffer;
  const tone = fill(name, Infinity).data;
  const out = audio.createBuffer(1, tone.length, RATE);
  out.copyToChannel(tone, 0);
  buffers.set(name, { context: audio, buffer: out });
  return out;
}

function play(name) {
  const audio = audioContext();
  if (!audio) return;
  if (audio.state === 'suspended') audio.resume().catch(() => {});
  const source = audio.createBufferSource();
  source.buffer = buffer(audio, name);
  source.connect(audio.destination);
  source.start();
}

function notifyRestOver(text) {
  if (!('Notification' in window) || Notification.permission !== 'granted') return;
  if (!navigator.serviceWorker) return;
  navigator.serviceWorker.ready.then((registration) => registration.showNotification(text, {
    body: 'Vantor Chest Workout',
    icon: 'icons/icon-192.png',
    badge: 'icons/icon-192.png',
    tag: REST_TAG,
    renotify: true,
    vibrate: VIBRATION,
  })).then(() => { page.restNotifications = (page.restNotifications || 0) + 1; }, () => {});
}

// The page is in front again: the rest's notification has said what it had to.
function closeRestNotifications() {
  if (!navigator.serviceWorker || document.visibilityState !== 'visible') return;
  navigator.serviceWorker.ready
    .then((registration) => registration.getNotifications({ tag: REST_TAG }))
    .then((shown) => shown.forEach((n) => n.close()), () => {});
}

// The cues one beat raised (frames caught up after a pause run many at once): only the last
// is given, so a page that was paused never plays three ticks and a chime together. It is given
// in a task of its own, right after the beat's (a message, which a hidden page does not hold back
// as it does timers), so that the beat's catch-up stays in short tasks.
let pending = null;
let channel = null;
function give() {
  const cue = pending;
  pending = null;
  const over = cue.kind === 1;
  const hidden = document.visibilityState !== 'visible';
  page.cues.push({ kind: over ? 'rest-over' : 'rest-ending', seconds: cue.seconds, hidden,
                   at: Date.now() });
  play(over ? 'chime' : 'tick');
  if (!over) {
    // The chime made now, at the first tick, so the end of the rest only plays it.
    if (audioContext()) buffer(audioContext(), 'chime');
    return;
  }
  if (navigator.vibrate) navigator.vibrate(VIBRATION);
  if (hidden) notifyRestOver(cue.text);
}

page.cues = [];
// A rest cue from the app: kind 0 the tick with `seconds` left, 1 the end with the notification's
// text.
export function restCue(kind, seconds, text) {
  if (!pending) {
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = give;
    }
    channel.port2.postMessage(0);
  }
  pending = { kind, seconds, text };
}

// Whether rest cues are on, and switching them, through the app's preferences file.
export const restCuesOn = () => app.started && app.module._vantor_web_rest_cues() === 1;
export function setRestCues(on) {
  if (!app.started) return;
  app.module._vantor_web_set_rest_cues(on ? 1 : 0);
  page.syncData();  // into IndexedDB at once, not at the next frame: the tab may close now
}

// The switch in the "Your data" dialog: a checkbox that shows the app's preference each time the
// dialog opens.
function addSwitch(addDataSection) {
  const section = addDataSection('cues-section', 'At the end of a rest', () => {
    box.checked = restCuesOn();
  });
  const label = document.createElement('label');
  label.className = 'rest-cues-switch';
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'rest-cues';
  box.addEventListener('change', () => setRestCues(box.checked));
  label.append(box, ' Rest sounds and vibration');
  const help = document.createElement('p');
  help.textContent = 'A tick at the last three seconds of a rest and a chime at its end, a ' +
    'vibration, and a notification when the app is not in front.';
  section.append(label, help);
}

export function setUpCues(addDataSection) {
  document.addEventListener('visibilitychange', closeRestNotifications);
  if (addDataSection) addSwitch(addDataSection);
}
