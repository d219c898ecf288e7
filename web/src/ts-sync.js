// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the way again in a damaged MPEG-TS file. A TS file is a run of
// packets of one size, each starting with the sync byte 0x47: where the
// bytes are lost or overwritten, the packets no longer start on their grid.
// Reading goes on at the next place where a sync byte is followed by two
// more, one and two packets on: from there the file is a TS file again, which
// the demuxer reads once the stream's tables come round again (a muxer
// repeats them every tenth of a second or so). The times in its packets are
// the stream's own, so the video goes on on the same timeline.

export const SYNC_BYTE = 0x47;
const PIECE_BYTES = 64 << 10;  // of the file held at once while looking

// Where the packets lie, told from a file's first bytes as the demuxer tells
// them: 188 bytes each, or 204 (with error correction), or 192 with the sync
// byte 4 bytes in; null for no TS file.
export function packetLayout(first) {
  if (first[0] === SYNC_BYTE && first[188] === SYNC_BYTE) return { stride: 188, syncAt: 0 };
  if (first[0] === SYNC_BYTE && first[204] === SYNC_BYTE) return { stride: 204, syncAt: 0 };
  if (first[4] === SYNC_BYTE && first[4 + 192] === SYNC_BYTE) return { stride: 192, syncAt: 4 };
  return null;
}

// Bytes of a Blob a piece at a time, the piece last read kept.
export class PieceReader {
  constructor(blob) {
    Object.assign(this, { blob, size: blob.size, from: 0, bytes: new Uint8Array(0) });
  }

  // The byte at offset, or -1 past the end.
  async at(offset) {
    if (offset >= this.size) return -1;
    if (offset < this.from || offset >= this.from + this.bytes.length) {
      this.from = offset;
      this.bytes = new Uint8Array(await this.blob.slice(offset, offset + PIECE_BYTES).arrayBuffer());
    }
    return this.bytes[offset - this.from];
  }
}

// The start of the first whole packet at or after from, on the grid of
// packets that starts at gridStart, whose sync byte is missing; -1 if there
// is none before the end.
export async function findDamage(reader, layout, gridStart, from) {
  const first = gridStart + Math.max(0, Math.ceil((from - gridStart) / layout.stride)) * layout.stride;
  for (let packet = first; packet + layout.stride <= reader.size; packet += layout.stride) {
    if ((await reader.at(packet + layout.syncAt)) !== SYNC_BYTE) return packet;
  }
  return -1;
}

// The first packet start at or after from whose sync byte is followed by two
// more, one and two packets on; -1 if there is none before the end.
export async function findSyncPoint(reader, layout, from) {
  for (let packet = from; packet + layout.syncAt + 2 * layout.stride < reader.size; packet++) {
    let confirmed = true;
    for (let k = 0; k < 3 && confirmed; k++) {
      confirmed = (await reader.at(packet + layout.syncAt + k * layout.stride)) === SYNC_BYTE;
    }
    if (confirmed) return packet;
  }
  return -1;
}
