// SPDX-License-Identifier: GPL-3.0-or-later
// Where a conversion's ticks are cut into runs that workers convert side by
// side: at keyframes, a run at least RUN_US long, so that a run decodes
// nothing before its first tick that another run decodes too (a keyframe
// further on than its tick's frame costs a run the whole stretch from the
// keyframe before, decoded twice).
import { EncodedPacketSink } from './vendor/mediabunny.js';

const RUN_US = 2e6;

// The runs [from, until) of ticks in order, the last one open (until
// Infinity): it takes the ticks from the last keyframe on, wherever the
// video ends. borders (for the tests): the ticks where runs begin instead.
export async function* tickRuns(video, grid, borders = null) {
  let from = 0;
  if (borders) {
    for (const b of borders) {
      if (b > from) yield [from, b];
      from = Math.max(from, b);
    }
    yield [from, Infinity];
    return;
  }
  const sink = new EncodedPacketSink(video.track);
  // Only where the container says: this places borders, it decodes nothing.
  const keyAfter = async (us) => {
    const options = { metadataOnly: true };
    let key = await sink.getKeyPacket(video.origin + us / 1e6, options);
    if (key && Math.round((key.timestamp - video.origin) * 1e6) < us) key = await sink.getNextKeyPacket(key, options);
    return key ? Math.round((key.timestamp - video.origin) * 1e6) : Infinity;
  };
  while (grid.inMovie(from)) {
    const border = await keyAfter(grid.time(from) + RUN_US).catch(() => Infinity);
    if (border === Infinity) break;
    const until = Math.max(grid.tickFrom(border), from + 1);
    yield [from, until];
    from = until;
  }
  if (grid.inMovie(from)) yield [from, Infinity];
}
