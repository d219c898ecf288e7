// SPDX-License-Identifier: GPL-3.0-or-later
// The frames that a run of consecutive ticks shows, picked as
// brisklet-convert picks them: tick k at start + k x 63 ms shows the last
// frame started by then (the first frame for ticks before it). A run that
// begins at tick `from` decodes from the keyframe at or before that tick's
// time, as a conversion with that start does, so runs side by side show
// what one run from the start would.
import { FrameDecoder } from './frame-decoder.js';
import { isDisposable, nalLengthSize } from './h264.js';
import { TICK_US } from './tick-grid.js';
import { readPackets } from './video-file.js';

// The end of the last frame: its duration, else the gap before it, else a tick.
const lastFrameEnd = (shown, interval) =>
  shown.us + (shown.duration > 0 ? shown.duration : interval > 0 ? interval : TICK_US);

// Picks the frames of ticks from..until-1 (until Infinity: to the movie's
// end), places each into the fitter's grab and awaits show(k, us, placed)
// for it; placed says whether the grab was placed anew (a frame shown again
// is not). show returns false to end the run; stopped() ends it too.
// Gives where the run stopped (tick), whether the video ended inside it,
// the last frame decoded, and what it skipped: the packets and parts of
// the file that lie in the run's own stretch of time, so that runs side by
// side, which read a little of each other's, count each once.
export async function pickTicks({ video, grid, fitter, from, until, show, stopped }) {
  const r = {
    tick: from, ended: false, shown: null, interval: 0, lastEnd: 0,
    leftOut: 0, failures: 0, lastError: '', unreadable: 0, reason: '',
    // When (ms since 1970) the run read its first packet, decoded its first frame and showed its first tick.
    times: { firstPacket: 0, firstFrame: 0, firstTick: 0 }, decoded: 0,
    placeMs: 0,  // how long placing the frames into the grab took
  };
  const mark = (name) => { r.times[name] ||= performance.timeOrigin + performance.now(); };
  let placed = null, over = false;
  const inRun = (k) => k < until && grid.inMovie(k);
  const done = () => over || stopped();
  const ownFrom = from === 0 ? -Infinity : grid.time(from), ownTo = grid.time(until);
  const owned = (us) => us >= ownFrom && us < ownTo;

  const runTick = async () => {
    mark('firstTick');
    const fresh = placed !== r.shown.frame;
    // The grab is left as it is between ticks: a frame shown again is not placed again.
    if (fresh) {
      const begun = performance.now();
      await fitter.place(r.shown.frame);
      r.placeMs += performance.now() - begun;
    }
    placed = r.shown.frame;
    if (await show(r.tick, r.shown.us, fresh)) r.tick++;
    else over = true;
  };
  // The ticks before nextUs, the time of the frame that comes next or the
  // end of the last one, show the shown frame.
  const ticksBefore = async (nextUs) => {
    while (!done() && inRun(r.tick) && nextUs > grid.time(r.tick)) await runTick();
    if (!inRun(r.tick)) over = true;
  };
  const take = async (frame) => {
    if (done()) { frame.close(); return; }
    const us = frame.timestamp;  // microseconds
    mark('firstFrame');
    r.decoded++;
    if (r.shown) {
      await ticksBefore(us);
      r.interval = us - r.shown.us;
      r.shown.frame.close();
    }
    r.shown = { frame, us, duration: frame.duration || 0 };
  };

  // H.264 pictures that nothing refers to and no tick of the run shows are not decoded.
  const lengthSize = video.codec === 'avc' ? nalLengthSize(video.config.description) : -1;
  const unshown = (packet, us) => lengthSize >= 0 && r.shown !== null && packet.type === 'delta' &&
    packet.duration > 0 && !grid.anyTickWithin(us, us + packet.duration * 1e6, from, until) &&
    isDisposable(packet.data, lengthSize);

  const decoder = new FrameDecoder(video.config, take);
  let resumes = 0;
  const read = await readPackets(video, grid.time(from), async (packet, resumed) => {
    if (done()) return false;
    mark('firstPacket');
    if (resumed) decoder.awaitKeyframe();
    // Whole microseconds (a chunk's time is an integer): times that the
    // file gives in seconds come back to the microsecond they were.
    const us = Math.round((packet.timestamp - video.origin) * 1e6);
    if (resumed) resumes++;
    if (resumed && owned(us)) r.unreadable++;
    if (unshown(packet, us)) {
      if (owned(us)) r.leftOut++;
      return true;
    }
    const failures = decoder.failures;
    await decoder.decode(packet, us, done);
    if (owned(us)) r.failures += decoder.failures - failures;
    return true;
  });
  const failures = decoder.failures;
  if (!done()) await decoder.flush(done);
  if (!done()) {
    // The video ends inside the run: its last frame is shown for its duration.
    r.ended = true;
    r.failures += decoder.failures - failures;
    // A part that could not be read, with no keyframe after it, ends the video here.
    r.unreadable += read.unreadable - resumes;
    if (r.shown) await ticksBefore(lastFrameEnd(r.shown, r.interval));
  }
  decoder.close();
  if (read.unreadable > 0) r.reason = read.reason;
  r.lastError = decoder.lastError;
  if (r.shown) {
    r.lastEnd = lastFrameEnd(r.shown, r.interval);
    r.shown.frame.close();
    r.shown = { us: r.shown.us, duration: r.shown.duration };
  }
  return r;
}
