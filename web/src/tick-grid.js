// SPDX-License-Identifier: GPL-3.0-or-later
// Where the ticks of a conversion fall in the video's time, as
// brisklet-convert's tick grid places them: tick k at start + k x 63 ms,
// ticks stopping once they reach start + duration (-1: at the video's end).
import { TICK_MS } from './engine.js';

export const TICK_US = TICK_MS * 1000;

const ceilDiv = (a, b) => (a <= 0 ? 0 : Math.ceil(a / b));

export function tickGrid(startUs, durationUs) {
  const grid = {
    time: (k) => startUs + k * TICK_US,
    inMovie: (k) => durationUs < 0 || k * TICK_US < durationUs,
    // Whether some tick (of ticks firstTick..endTick-1) falls in [fromUs, toUs).
    anyTickWithin(fromUs, toUs, firstTick = 0, endTick = Infinity) {
      const k = Math.max(ceilDiv(fromUs - startUs, TICK_US), firstTick);
      return k < endTick && grid.inMovie(k) && grid.time(k) < toUs;
    },
    // The first tick at or after us.
    tickFrom: (us) => ceilDiv(us - startUs, TICK_US),
    // The ticks of a video of lengthUs (-1 unknown); -1 if it cannot tell.
    // At least one: the stated length can fall short of the last frame's end.
    expectedTicks(lengthUs) {
      let span = -1;
      if (lengthUs >= 0) span = Math.max(lengthUs - startUs, 1);
      if (durationUs >= 0 && (span < 0 || durationUs < span)) span = durationUs;
      return span < 0 ? -1 : ceilDiv(span, TICK_US);
    },
  };
  return grid;
}

// "0:00.88", "12:05.40", "1:02:03.00": a time in the video, to the
// hundredth, as brisklet-convert writes it.
export function videoTime(us) {
  const hundredths = Math.floor(Math.max(us, 0) / 10000);
  const seconds = Math.floor(hundredths / 100);
  const two = (n) => String(n).padStart(2, '0');
  const rest = `${two(seconds % 60)}.${two(hundredths % 100)}`;
  if (seconds >= 3600) return `${Math.floor(seconds / 3600)}:${two(Math.floor(seconds / 60) % 60)}:${rest}`;
  return `${Math.floor(seconds / 60)}:${rest}`;
}

// "30.000 s": a time in seconds to the millisecond, rounded down.
export const seconds = (us) => `${(Math.floor(us / 1000) / 1000).toFixed(3)} s`;
