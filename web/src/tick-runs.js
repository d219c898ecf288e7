// SPDX-License-Identifier: GPL-3.0-or-later
// Where a conversion's ticks are cut into runs that workers convert side by
// side: at keyframes, a run at least RUN_US long, so that a run decodes
// nothing before its first tick that another run decodes too (a keyframe
// further on than its tick's frame costs a run the whole stretch from the
// keyframe before, decoded twice). A movie of fewer such runs than there are
// workers has workers to spare: its longest runs are split in two, the
// second half decoding the reference pictures from its keyframe on before
// its first tick, at the point that makes both halves take as long.
import { EncodedPacketSink } from './vendor/mediabunny.js';

const RUN_US = 2e6;

// What decoding a stretch before a run's first tick costs, against converting
// as long a stretch of its own: the reference pictures are six in ten of an
// x264 video's, and decoding them is most of a run's time (measured on the
// 720p clip of bench/web with five runs side by side: the 6.0 s before a
// run's first tick took 0.31 s, the 6.0 s of a run from a keyframe 0.62 s).
const LEAD_IN_COST = 0.5;

// The runs [from, until) of ticks in order, the last one open (until
// Infinity): it takes the ticks from the last keyframe on, wherever the
// video ends. workers: how many convert side by side. borders (for the
// tests): the ticks where runs begin instead.
export async function* tickRuns(video, grid, workers, borders = null) {
  if (borders) {
    let from = 0;
    for (const b of borders) {
      if (b > from) yield [from, b];
      from = Math.max(from, b);
    }
    yield [from, Infinity];
    return;
  }
  const keys = keyframes(video);
  const plain = keyframeRuns(keys, grid);
  // Only a movie of no more runs than workers is split; a longer one keeps them all busy as it is.
  const first = [];
  for (let next = await plain.next(); !next.done; next = await plain.next()) {
    first.push(next.value);
    if (first.length > workers) break;
  }
  if (first.length > workers) {
    yield* first;
    yield* plain;
    return;
  }
  // A file whose index cannot be looked up again keeps its runs as they are.
  yield* await splitRuns([...first], workers, keys, grid, video.lengthUs).catch(() => first);
}

// The keyframe at or after us and the one at or before it (microseconds
// from the video's start; Infinity and 0 where there is none), where only
// the container says: this places borders, it decodes nothing.
function keyframes(video) {
  const sink = new EncodedPacketSink(video.track);
  const options = { metadataOnly: true };
  const time = (key) => Math.round((key.timestamp - video.origin) * 1e6);
  return {
    async after(us) {
      let key = await sink.getKeyPacket(video.origin + us / 1e6, options);
      if (key && time(key) < us) key = await sink.getNextKeyPacket(key, options);
      return key ? time(key) : Infinity;
    },
    async before(us) {
      const key = await sink.getKeyPacket(video.origin + us / 1e6, options);
      return key ? Math.max(time(key), 0) : 0;
    },
  };
}

// The runs cut at keyframes, each at least RUN_US long.
async function* keyframeRuns(keys, grid) {
  let from = 0;
  while (grid.inMovie(from)) {
    const border = await keys.after(grid.time(from) + RUN_US).catch(() => Infinity);
    if (border === Infinity) break;
    const until = Math.max(grid.tickFrom(border), from + 1);
    yield [from, until];
    from = until;
  }
  if (grid.inMovie(from)) yield [from, Infinity];
}

// runs, the longest split in two while there are workers to spare, as far
// as that shortens the longest: a split that leaves another run as long
// only adds work.
async function splitRuns(runs, workers, keys, grid, lengthUs) {
  const endUs = grid.expectedTicks(lengthUs) < 0 ? -1 : grid.time(grid.expectedTicks(lengthUs));
  if (endUs < 0) return runs;
  const end = (k) => (k === Infinity || !grid.inMovie(k) ? endUs : grid.time(k));
  // A run's time, as what it converts and decodes before its first tick.
  const cost = async ([from, until]) => {
    const at = grid.time(from);
    const leadIn = at - await keys.before(at);
    return LEAD_IN_COST * leadIn + end(until) - at;
  };
  const costs = [];
  for (const run of runs) costs.push(await cost(run));
  let best = { runs: [...runs], longest: Math.max(...costs) };
  while (runs.length < workers) {
    const i = costs.indexOf(Math.max(...costs));
    const halves = await split(runs[i], cost, keys, grid, end);
    if (!halves) break;
    runs.splice(i, 1, ...halves);
    costs.splice(i, 1, await cost(halves[0]), await cost(halves[1]));
    const longest = Math.max(...costs);
    if (longest < 0.95 * best.longest) best = { runs: [...runs], longest };
  }
  return best.runs;
}

// The run [from, until) as two that take about as long, or null where it
// is too short to split: at the point where, with no keyframe inside, the
// second's lead-in and rest take as long as the first, or at a keyframe
// near the middle.
async function split([from, until], cost, keys, grid, end) {
  const t0 = grid.time(from), t1 = end(until);
  if (t1 - t0 < RUN_US) return null;
  const even = (t1 + (1 - LEAD_IN_COST) * t0) / (2 - LEAD_IN_COST);
  const middle = await keys.after((t0 + t1) / 2);
  let best = null;
  for (const us of [even, middle]) {
    const border = grid.tickFrom(us);
    if (border <= from || (until !== Infinity && border >= until) || grid.time(border) >= t1) continue;
    const halves = [[from, border], [border, until]];
    const longer = Math.max(await cost(halves[0]), await cost(halves[1]));
    if (!best || longer < best.longer) best = { halves, longer };
  }
  return best && best.longer < await cost([from, until]) ? best.halves : null;
}
