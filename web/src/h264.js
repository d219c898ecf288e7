// SPDX-License-Identifier: GPL-3.0-or-later
// Which H.264 packets no other picture refers to: their slices all have a
// nal_ref_idc of 0, so a decoder may go without them, as brisklet-convert's
// lets it where no tick shows them.

// The NAL units of a packet: 1 to 4 byte lengths before each (as MP4 and
// Matroska store them, lengthSize from the avcC record), or start codes
// (lengthSize 0, as MPEG-TS does).
function* nalHeaders(data, lengthSize) {
  if (lengthSize > 0) {
    for (let at = 0; at + lengthSize < data.length;) {
      let n = 0;
      for (let k = 0; k < lengthSize; k++) n = n * 256 + data[at + k];
      yield data[at + lengthSize];
      at += lengthSize + n;
    }
    return;
  }
  for (let i = 0; i + 3 < data.length; i++) {
    if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 1) { yield data[i + 3]; i += 3; }
  }
}

// The length size of an avcC record, or 0 for start codes.
export function nalLengthSize(description) {
  if (!description) return 0;
  const bytes = description instanceof ArrayBuffer ? new Uint8Array(description)
    : new Uint8Array(description.buffer, description.byteOffset, description.byteLength);
  return bytes.length > 4 && bytes[0] === 1 ? (bytes[4] & 3) + 1 : 0;
}

// Whether the packet holds slices and none of them is a reference.
export function isDisposable(data, lengthSize) {
  let slices = 0;
  for (const header of nalHeaders(data, lengthSize)) {
    const type = header & 31;
    if (type >= 1 && type <= 5) {
      if ((header >> 5) & 3) return false;
      slices++;
    }
  }
  return slices > 0;
}
