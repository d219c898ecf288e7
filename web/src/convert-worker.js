// SPDX-License-Identifier: GPL-3.0-or-later
// Converts a video file in the background: the file is read a piece at a
// time (video-file.js), WebCodecs decodes it (frame-decoder.js), and the
// encoder makes the movie. Tick k stands at start + k x 63 ms of the video's
// time and shows the last frame started by then (the first frame for ticks
// before it), as brisklet-convert does; the movie ends once the last frame
// has been shown for its duration, or once the ticks reach start + duration.
import { loadEngine, previewImage } from './engine.js';
import { Fitter } from './fitter.js';
import { FrameDecoder } from './frame-decoder.js';
import { isDisposable, nalLengthSize } from './h264.js';
import { seconds, TICK_US, tickGrid, videoTime } from './tick-grid.js';
import { openVideo, readPackets, Refusal } from './video-file.js';

const PREVIEW_EVERY_MS = 63;  // the preview and progress reach the page at most this often

let enginePromise = null;
let job = null;  // the conversion under way: the bar moves not yet applied, and Stop

self.onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'start') {
    job = { controls: [], stopped: false };
    convert(msg, job).catch((err) => self.postMessage({ type: 'failed', message: String(err.message || err) }));
  } else if (job && msg.type === 'control') {
    job.controls.push(msg);
  } else if (job && msg.type === 'stop') {
    job.stopped = true;
  }
};

const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;

// The remarks on a movie made all the same, in brisklet-convert's words
// where it has them.
function remarks(c) {
  const lines = [];
  if (c.read.unreadable > 0) {
    lines.push(`${plural(c.read.unreadable, 'damaged part')} of the file could not be read and ` +
      `${c.read.unreadable === 1 ? 'was' : 'were'} skipped (${c.read.reason})`);
  }
  if (c.decoder.failures > 0) lines.push(`skipped ${plural(c.decoder.failures, 'damaged packet')}`);
  // A video cut short (a download broken off) ends before the length its
  // file states, by more than the second of slack a stated length has.
  const endedAt = c.grid.time(c.tick);
  if (c.finished === 'end' && c.grid.inMovie(c.tick) && c.video.lengthUs >= 0 && endedAt + 1e6 <= c.video.lengthUs) {
    lines.push(`the video ends at ${videoTime(endedAt)}, before the ${(c.video.lengthUs / 1e6).toFixed(1)} s ` +
      'its file states: the file may be cut short');
  }
  if (c.finished === 'full') return 'Movie is full: it keeps every record before that';
  if (c.finished === 'write') return 'Cannot write the movie: it keeps the records before the failure';
  return lines.join('; ');
}

// Why a conversion that made no tick has no movie.
function noTick(c, name) {
  if (!c.shown) {
    return c.decoder.lastError ? `${name}: cannot decode any picture: ${c.decoder.lastError}` : `${name} holds no picture`;
  }
  return `${name}: the start, ${seconds(c.grid.time(0))}, lies past the end of the video (${seconds(lastFrameEnd(c))})`;
}

// The end of the last frame: its duration, else the gap before it, else a tick.
function lastFrameEnd(c) {
  const s = c.shown;
  return s.us + (s.duration > 0 ? s.duration : c.interval > 0 ? c.interval : TICK_US);
}

async function convert(msg, job) {
  const { file, settings: p, testMode, testPacketDelayMs } = msg;
  const engine = await (enginePromise ??= loadEngine());
  if (typeof VideoDecoder === 'undefined') throw new Refusal('This browser has no WebCodecs video decoder (VideoDecoder), which converting needs');
  const video = await openVideo(file);
  const startUs = Math.round(p.startSeconds * 1e6);
  const grid = tickGrid(startUs, p.durationSeconds >= 0 ? Math.round(p.durationSeconds * 1e6) : -1);
  const fitter = new Fitter(engine, p, engine.quarterTurns(video.counterclockwise));
  const c = {
    video, grid, tick: 0, shown: null, placed: null, interval: 0, finished: null, leftOut: 0,
    events: [],                         // the bar moves and Stop, as an events file says them
    fed: testMode ? [] : null,          // the grabs the ticks were given, for the tests
    picked: testMode ? [] : null,       // the times of the frames they showed
    begunAt: performance.now(), lastReport: 0,
  };
  const expected = grid.expectedTicks(video.lengthUs);
  const finish = (reason) => { c.finished ??= reason; };
  const done = () => c.finished !== null || job.stopped;

  const applyControls = () => {
    for (const { name, value } of job.controls.splice(0)) {
      ({ bright: engine.bright, contr: engine.contr, cth: engine.cth })[name]?.(value);
      c.events.push(`${c.tick} ${name} ${value}`);
    }
  };
  const report = (force) => {
    const now = performance.now();
    if (!force && now - c.lastReport < PREVIEW_EVERY_MS) return;
    c.lastReport = now;
    self.postMessage({
      type: 'progress', ticks: c.tick, expected, elapsed: (now - c.begunAt) / 1000,
      status: engine.status(), frames: engine.frames(), bytes: engine.bytes(),
      outgrows: engine.outgrowsMemoryCard(), preview: previewImage(engine, p),
    });
  };

  // One tick on the grab that the shown frame makes; again: the grab as it
  // is, for a last picture shown once more.
  const runTick = async (again) => {
    if (!again) {
      if (job.stopped) { c.events.push(`${c.tick} stop`); finish('stopped'); return; }
      applyControls();
      // The grab is left as it is between ticks: a frame shown again is not placed again.
      if (c.placed !== c.shown.frame) await fitter.place(c.shown.frame);
      c.placed = c.shown.frame;
    }
    if (c.fed) { c.fed.push(engine.grab(p).slice()); c.picked.push(c.shown.us); }
    const status = engine.tick();
    if (status === 1) { finish('write'); return; }
    if (status === 2) { finish('full'); return; }
    c.tick++;
    report(false);
  };
  // The ticks before nextUs, the time of the frame that comes next or the
  // end of the last one, show the shown frame.
  const ticksBefore = async (nextUs) => {
    while (!c.finished && grid.inMovie(c.tick) && nextUs > grid.time(c.tick)) await runTick(false);
    if (!c.finished && !grid.inMovie(c.tick)) finish('end');
  };
  const takeFrame = async (frame) => {
    if (c.finished) { frame.close(); return; }
    const us = frame.timestamp;  // microseconds
    if (c.shown) {
      await ticksBefore(us);
      c.interval = us - c.shown.us;
      c.shown.frame.close();
    }
    c.shown = { frame, us, duration: frame.duration || 0 };
  };

  // H.264 pictures that nothing refers to and no tick shows are not decoded.
  const lengthSize = video.codec === 'avc' ? nalLengthSize(video.config.description) : -1;
  const unshown = (packet, us) => lengthSize >= 0 && c.shown !== null && packet.type === 'delta' &&
    packet.duration > 0 && !grid.anyTickWithin(us, us + packet.duration * 1e6) && isDisposable(packet.data, lengthSize);

  engine.begin({ ...p, paused: false });
  const decoder = c.decoder = new FrameDecoder(video.config, takeFrame);
  c.read = await readPackets(video, startUs, async (packet, resumed) => {
    if (done()) return false;
    // A test slows the reading down, to move the bars and press Stop during it.
    if (testPacketDelayMs) await new Promise((ok) => setTimeout(ok, testPacketDelayMs));
    if (resumed) decoder.awaitKeyframe();
    // Whole microseconds (a chunk's time is an integer): times that the
    // file gives in seconds come back to the microsecond they were.
    const us = Math.round((packet.timestamp - video.origin) * 1e6);
    if (unshown(packet, us)) c.leftOut++;
    else await decoder.decode(packet, us, done);
    return true;
  });
  if (!done()) await decoder.flush(done);
  if (!c.finished && job.stopped) { c.events.push(`${c.tick} stop`); finish('stopped'); }
  if (!c.finished && c.shown) {
    await ticksBefore(lastFrameEnd(c));
    finish('end');
  }
  decoder.close();

  if (c.tick === 0 && c.finished !== 'stopped') {
    try { engine.end(); } catch { /* no whole record: nothing to keep */ }
    throw new Refusal(noTick(c, file.name));
  }
  // A video's movie ends on a whole record: its last picture once more.
  if (['end', null].includes(c.finished) && engine.pendingBytes() > 0) await runTick(true);
  c.shown?.frame.close();
  report(true);
  const movie = engine.end();
  self.postMessage({
    type: 'done', movie, status: engine.status(), problem: remarks(c), stopped: c.finished === 'stopped',
    ticks: c.tick, elapsed: (performance.now() - c.begunAt) / 1000, leftOut: c.leftOut,
    test: testMode ? { fed: concat(c.fed), picked: c.picked, events: c.events.join('\n') } : null,
  }, [movie.buffer]);
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of parts) { out.set(a, at); at += a.length; }
  return out;
}
