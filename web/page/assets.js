// What the build knows of the app's assets: the table web/build_dist.py writes in (images,
// labels, font metrics, the first screen's images and their sheet, the build's hash), the
// fonts by number, and which file holds an image frame. Pure: node's tests import it too.
import { DEFAULT_METRICS } from './layout.js';

// Filled in by web/build_dist.py.
const ASSETS = /*VANTOR_ASSETS*/ null;

export const assets = ASSETS || { images: [], labels: {}, metrics: DEFAULT_METRICS, hash: 'dev' };

export const FONT_FAMILY = '"Vantor DejaVu Sans"';
// The app's four fonts by number: count, title, heading, text.
export const FONTS = [
  { bold: true, size: 110 },
  { bold: true, size: 38 },
  { bold: true, size: 28 },
  { bold: false, size: 20 },
];

export const fontOf = (bold, size) => (bold ? 'bold ' : '') + size + 'px ' + FONT_FAMILY;

// labels.tsv: name, frame, label, pixel size, colour; '#' lines and malformed ones skipped.
export function parseLabels(text) {
  const out = {};
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '');
    if (!line || line[0] === '#') continue;
    const f = line.split('\t');
    if (f.length !== 5 || !/^[A-Za-z0-9_-]{1,64}$/.test(f[0]) || !/^\d+$/.test(f[1])) continue;
    const size = Number(f[3]);
    if (!/^\d+$/.test(f[3]) || size < 4 || size > 200 || !/^#[0-9a-fA-F]{6}$/.test(f[4])) continue;
    if (!f[2]) continue;
    out[f[0] + ':' + Number(f[1])] = { text: f[2], size: size, color: f[4] };
  }
  return out;
}

// The file of an image frame: "name_fN.svg" where the build has one, else "name.svg".
export function imageFile(images, name, frame) {
  const framed = name + '_f' + frame + '.svg';
  if (images.indexOf(framed) >= 0) return framed;
  const plain = name + '.svg';
  return images.indexOf(plain) >= 0 ? plain : null;
}
