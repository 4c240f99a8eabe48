// How the data folder lies in the origin's IndexedDB: one database named after the folder, one
// object store of records by path (a folder { timestamp, mode }, a file { timestamp, mode,
// contents }). The page writes it (persist.js); the service worker only reads it (reminders.js).
// No window, no document: the worker imports this too.

export const DATA_DIR = '/data';  // the app's data folder, and the name of its IndexedDB database
export const FOLDER_STORE = 'FILE_DATA';

// A stored file's contents as bytes, whichever form the browser gave them back in; null for
// anything else.
export function bytesOf(contents) {
  if (contents instanceof Uint8Array) return contents;
  if (ArrayBuffer.isView(contents)) {
    return new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
  }
  if (contents instanceof ArrayBuffer) return new Uint8Array(contents);
  return null;
}
