// The click of a press: synthesised once, played through Web Audio, which the browser lets start
// only from a user's gesture (the first press unlocks it).
import { page } from './state.js';

let audio = null;
let clickBuffer = null;

// The audio context once a press has unlocked it, else null (web/page/cues.js plays through it).
export const audioContext = () => audio;

export function unlockAudio() {
  if (audio || !(window.AudioContext || window.webkitAudioContext)) return;
  try {
    audio = new (window.AudioContext || window.webkitAudioContext)();
    const rate = audio.sampleRate;
    const duration = 0.020;
    const count = Math.floor(duration * rate);
    clickBuffer = audio.createBuffer(1, count, rate);
    const data = clickBuffer.getChannelData(0);
    // Two damped partials with a 1 ms rise and a short fade, as the window's tick.
    for (let i = 0; i < count; i++) {
      const t = i / rate;
      const rise = Math.min(1, t / 0.001);
      const fade = Math.min(1, (duration - t) / 0.003);
      const decay = Math.exp(-t / 0.0045);
      const tone = 0.65 * Math.sin(2 * Math.PI * 1750 * t) + 0.35 * Math.sin(2 * Math.PI * 3100 * t);
      data[i] = 0.32 * rise * fade * decay * tone;
    }
    if (audio.state === 'suspended') audio.resume();
  } catch (e) {
    audio = null;
  }
}

page.clicks = 0;
export function click() {
  page.clicks++;
  if (!audio || !clickBuffer) return;
  const source = audio.createBufferSource();
  source.buffer = clickBuffer;
  source.connect(audio.destination);
  source.start();
}
