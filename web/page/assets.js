// What the build knows of the app's assets: the table web/build_dist.py writes in (images,
// labels — read by the app's own parser of labels.tsv, web/labels_json.cpp —, font metrics,
// the first screen's images and their sheet, the build's hash), the fonts by number, and which file holds an image frame. Pure: node's tests import it too. It
// imports nothing: the build keeps it a file of its own beside the page's bundled modules.

// DejaVu Sans' vertical metrics in font units (hhea), as the window's font engine uses them;
// the build reads them from the font files and may replace these.
export const DEFAULT_METRICS = { unitsPerEm: 2048, ascender: 1901, descender: -483, lineGap: 0 };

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

// The file of an image frame: "name_fN.svg" where the build has one, else "name.svg"; where
// that image is byte for byte another's, the build keeps only the other's file (`sameAs`).
export function imageFile(images, name, frame, sameAs = assets.sameAs || {}) {
  const framed = name + '_f' + frame + '.svg';
  const plain = name + '.svg';
  const file = images.indexOf(framed) >= 0 ? framed : images.indexOf(plain) >= 0 ? plain : null;
  return file && Object.prototype.hasOwnProperty.call(sameAs, file) ? sameAs[file] : file;
}
