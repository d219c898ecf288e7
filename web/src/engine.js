// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder and the movie reader, compiled to WebAssembly, as the page and
// its worker call them. Every pixel rule lives in the module; this file only
// moves bytes in and out of it.
import Brisklet from './brisklet.js';

export const TICK_MS = 63;

// What the movie properties hold: size, zoom (1 for 100%, 2 for 50%), dither
// (0 none, 1 ordered, 2 Floyd-Steinberg) and the three bars.
export const DITHERS = { none: 0, ordered: 1, 'floyd-steinberg': 2 };
export const FITS = { pad: 0, crop: 1, stretch: 2 };

export async function loadEngine() {
  const m = await Brisklet();
  const text = (ptr) => m.UTF8ToString(ptr);
  const withBytes = (bytes, use) => {
    const ptr = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, ptr);
      return use(ptr);
    } finally {
      m._free(ptr);
    }
  };
  const withText = (s, use) => {
    const n = m.lengthBytesUTF8(s) + 1;
    const ptr = m._malloc(n);
    try {
      m.stringToUTF8(s, ptr, n);
      return use(ptr);
    } finally {
      m._free(ptr);
    }
  };
  const engine = {
    // A new movie; throws with the reason when it cannot be made.
    begin(p) {
      const failed = m._bw_begin(p.width, p.height, p.zoom, p.dither, p.compression,
        p.brightness ?? -1, p.contrast ?? -1, p.paused ? 1 : 0);
      if (failed) throw new Error(text(m._bw_message()));
    },
    grabBytes: (p) => p.width * p.zoom * p.height * p.zoom * 3,
    // The grab buffer, a view that the next tick reads.
    grab(p) {
      return m.HEAPU8.subarray(m._bw_grab_buffer(), m._bw_grab_buffer() + engine.grabBytes(p));
    },
    // The grab from W*z by H*z RGBA pixels (an ImageData's).
    putRgba(rgba) {
      const ptr = m._malloc(rgba.length);
      m.HEAPU8.set(rgba, ptr);
      m._bw_put_rgba(ptr, rgba.length / 4);
      m._free(ptr);
    },
    // The fit of a picture into the grab: { source, scaledWidth, scaledHeight }.
    planFit(shape, p, fit) {
      m._bw_plan_fit(shape.width, shape.height, shape.aspectNum ?? 1, shape.aspectDen ?? 1, shape.quarterTurns,
        p.width * p.zoom, p.height * p.zoom, fit);
      const v = (i) => m._bw_plan(i);
      return {
        source: { left: v(0), top: v(1), width: v(2), height: v(3) },
        scaledWidth: v(4), scaledHeight: v(5),
      };
    },
    quarterTurns: (ccwDegrees) => m._bw_quarter_turns(ccwDegrees),
    // The grab from the scaled picture (RGBA) of the last plan.
    placeRgba(rgba, quarterTurns, p) {
      withBytes(rgba, (ptr) => m._bw_place_rgba(ptr, quarterTurns, p.width * p.zoom, p.height * p.zoom));
    },
    // The grab from a VideoFrame of 8-bit planes (I420, I422, I444, NV12),
    // scaled by the last plan; false for a frame of another format.
    placeFrame(frame, quarterTurns, p) {
      const shifts = { I420: [1, 1], I420A: [1, 1], I422: [1, 0], I444: [0, 0], NV12: [1, 1] }[frame.format];
      if (!shifts) return false;
      const size = frame.allocationSize();
      if (!engine.frameBuffer || engine.frameBufferSize < size) {
        if (engine.frameBuffer) m._free(engine.frameBuffer);
        engine.frameBuffer = m._malloc(size);
        engine.frameBufferSize = size;
      }
      const at = engine.frameBuffer;
      return frame.copyTo(m.HEAPU8.subarray(at, at + size)).then((layout) => {
        const [yl, ul, vl] = layout;
        const nv12 = frame.format === 'NV12';
        const matrix = { bt709: 1, 'bt2020-ncl': 2 }[frame.colorSpace?.matrix] ?? 0;
        m._bw_place_yuv(at + yl.offset, yl.stride, at + ul.offset, at + (nv12 ? ul.offset + 1 : vl.offset),
          ul.stride, nv12 ? 2 : 1, frame.visibleRect.width, frame.visibleRect.height, shifts[0], shifts[1],
          matrix, frame.colorSpace?.fullRange ? 1 : 0, quarterTurns, p.width * p.zoom, p.height * p.zoom);
        return true;
      });
    },
    tick: () => m._bw_tick(),  // 0 ok, 1 cannot write, 2 movie full
    record: () => m._bw_record(),
    pause: () => m._bw_pause(),
    bright: (v) => m._bw_bright(v),
    contr: (v) => m._bw_contr(v),
    cth: (v) => m._bw_cth(v),
    pendingBytes: () => m._bw_pending_bytes(),
    status: () => text(m._bw_status()),
    frames: () => m._bw_frames(),
    bytes: () => m._bw_bytes(),
    outgrowsMemoryCard: () => m._bw_outgrows_memory_card() !== 0,
    // The dithered picture, W by H gray bytes (three a pixel), and the
    // rectangle that the current pair writes.
    preview(p) {
      const ptr = m._bw_preview();
      return m.HEAPU8.subarray(ptr, ptr + p.width * p.height * 3);
    },
    changeRect: () => ({ left: m._bw_change_rect(0), top: m._bw_change_rect(1),
      width: m._bw_change_rect(2), height: m._bw_change_rect(3) }),
    // Stop: the movie's bytes, or an error with the reason when it holds no whole record.
    end() {
      const failed = m._bw_end();
      if (failed) throw new Error(text(m._bw_message()));
      const bytes = m.FS.readFile('/movie.mvi');
      m.FS.unlink('/movie.mvi');
      return bytes;
    },
  };
  return engine;
}

// The preview as the phone shows it into an ImageData of W by H, with the
// change rectangle outlined in blue, as the main window draws it.
export function previewImage(engine, p) {
  const gray = engine.preview(p);
  const img = new ImageData(p.width, p.height);
  for (let i = 0, j = 0; i < p.width * p.height; i++, j += 3) {
    img.data[4 * i] = img.data[4 * i + 1] = img.data[4 * i + 2] = gray[j];
    img.data[4 * i + 3] = 255;
  }
  const r = engine.changeRect();
  const put = (x, y) => {
    const k = 4 * (y * p.width + x);
    img.data[k] = 0; img.data[k + 1] = 0; img.data[k + 2] = 255;
  };
  if (r.width > 0 && r.height > 0) {
    for (let x = r.left; x < r.left + r.width; x++) { put(x, r.top); put(x, r.top + r.height - 1); }
    for (let y = r.top; y < r.top + r.height; y++) { put(r.left, y); put(r.left + r.width - 1, y); }
  }
  return img;
}
