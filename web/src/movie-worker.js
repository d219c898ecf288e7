// SPDX-License-Identifier: GPL-3.0-or-later
// Looks at a movie in the background: what brisklet-mvi info and check say
// of it, and the player's pictures, never holding more than a piece of the
// file, for a movie of several GB too. Info and check are handed the file a
// piece at a time, read ahead while the walk waits: a browser frees the
// pieces read only once the worker comes back to its event loop between
// them. A picture reads the few records it needs at once (FileReaderSync,
// which a worker can do while the reader waits).
import Brisklet from './brisklet.js';

const PIECE_BYTES = 1 << 20;  // of the file handed to info and check at once

const loading = Brisklet();
const reader = new FileReaderSync();
let file = null;
let largestPiece = 0;  // the most bytes of the file held at once, for the tests

// One message at a time: a look walks the file over many turns of the
// event loop, and a picture waits until the player is ready.
let queue = Promise.resolve();
self.onmessage = (e) => { queue = queue.then(() => handle(e.data)); };

async function handle(msg) {
  const m = await loading;
  if (msg.type === 'look') self.postMessage(await look(m, msg.file));
  if (msg.type === 'picture') {
    const ptr = m._bw_play_picture(msg.record, msg.subframe, msg.outline ? 1 : 0);
    const rgba = ptr ? m.HEAPU8.slice(ptr, ptr + m._bw_play_width() * m._bw_play_height() * 4) : null;
    self.postMessage({ type: 'picture', record: msg.record, rgba }, rgba ? [rgba.buffer] : []);
  }
}

// Info or check of the file, as brisklet-mvi says it.
async function inspect(m, command) {
  const n = m.lengthBytesUTF8(file.name) + 1;
  const name = m._malloc(n), what = m._malloc(8);
  try {
    m.stringToUTF8(file.name, name, n);
    m.stringToUTF8(command, what, 8);
    m._bw_inspect_begin(what, name, file.size);
  } finally {
    m._free(name);
    m._free(what);
  }
  for (let at = 0; m._bw_walk_on(); ) {
    const want = Math.min(PIECE_BYTES, file.size - at);
    let piece = null;
    try {
      piece = new Uint8Array(await file.slice(at, at + want).arrayBuffer());
    } catch { /* the file went away or changed: the walk says it cannot be read */ }
    largestPiece = Math.max(largestPiece, piece?.length ?? 0);
    const room = m._bw_walk_room(want);
    if (piece) m.HEAPU8.set(piece, room);
    m._bw_walk_fed(want, piece ? piece.length : -1);
    at += piece ? piece.length : 0;
  }
  const status = m._bw_inspect_end();
  return { status, out: m.UTF8ToString(m._bw_said_out()), json: m.UTF8ToString(m._bw_said_json()),
    err: m.UTF8ToString(m._bw_said_err()) };
}

async function look(m, picked) {
  file = picked;
  largestPiece = 0;
  m.readMoviePiece = (offset, size) => {
    try {
      const piece = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + size)));
      largestPiece = Math.max(largestPiece, piece.length);
      return piece;
    } catch {
      return null;  // the file went away or changed
    }
  };
  // Info first: its walk also readies the player.
  const info = await inspect(m, 'info'), check = await inspect(m, 'check');
  return {
    type: 'looked', name: file.name,
    info: { status: info.status, out: info.out, err: info.err },
    infoJson: { status: info.status, out: info.json, err: info.err },
    check: { status: check.status, out: check.out, err: check.err },
    movie: { records: m._bw_play_records(), width: m._bw_play_width(), height: m._bw_play_height(),
      subframeShares: [0, 1, 2, 3].map((k) => m._bw_subframe_share(k)) },
    memory: { heapBytes: m.HEAPU8.length, largestPiece },
  };
}
