// SPDX-License-Identifier: GPL-3.0-or-later
// Converts a video file in the background: the file is read a piece at a
// time (video-file.js), WebCodecs decodes it (frame-decoder.js), and the
// encoder makes the movie. Tick k stands at start + k x 63 ms of the video's
// time and shows the last frame started by then (the first frame for ticks
// before it), as brisklet-convert does (tick-picker.js); the movie ends once
// the last frame has been shown for its duration, or once the ticks reach
// start + duration. Where the file allows, workers pick the frames of runs
// of ticks side by side (pick-pool.js) and this one encoder takes their
// grabs in tick order.
import { loadEngine, previewImage } from './engine.js';
import { Fitter } from './fitter.js';
import { PickPool } from './pick-pool.js';
import { seconds, tickGrid, videoTime } from './tick-grid.js';
import { pickTicks } from './tick-picker.js';
import { tickRuns } from './tick-runs.js';
import { openVideo, Refusal } from './video-file.js';

const PREVIEW_EVERY_MS = 63;  // the preview and progress reach the page at most this often

const clockMs = () => performance.timeOrigin + performance.now();

// The page starts this worker ahead of a conversion, and tells it the file
// once one is chosen: the engines load and the video opens before Convert
// is pressed. What fails here is told when the conversion starts.
const early = { engine: loadEngine(), pool: null, video: null };
early.engine.catch(() => {});
let job = null;  // the conversion under way: the bar moves not yet applied, and Stop

self.onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'prepare') {
    const count = workerCount(msg.workers);
    early.pool = count > 0 ? new PickPool(count) : null;
  } else if (msg.type === 'open') {
    openEarly(msg.file);
  } else if (msg.type === 'start') {
    job = { controls: [], stopped: false, timeline: { clicked: msg.clickedAt, started: clockMs() } };
    convert(msg, job).catch((err) => self.postMessage({ type: 'failed', message: String(err.message || err) }));
  } else if (job && msg.type === 'control') {
    job.controls.push(msg);
  } else if (job && msg.type === 'stop') {
    job.stopped = true;
    job.wake?.();
  }
};

function openEarly(file) {
  early.video = openVideo(file);
  early.video.catch(() => {});
  early.pool?.open(file);
}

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
  return `${name}: the start, ${seconds(c.grid.time(0))}, lies past the end of the video (${seconds(c.lastEnd)})`;
}

// Workers that pick the frames side by side: one for each core but the
// encoder's, a few at most (six: a short video's runs split in two, as
// tick-runs.js does, give five for 20 s with a keyframe every 8.3 s), for
// the file formats whose packets can be found by time without reading the
// file through.
const MOST_WORKERS = 6;
const SEEKABLE = ['video/mp4', 'video/quicktime', 'video/webm', 'video/x-matroska'];

// The workers asked for (-1: as many as fit the cores), 0 for none, as
// where a worker cannot start workers of its own.
function workerCount(asked) {
  if (typeof Worker === 'undefined') return 0;
  if (asked >= 0) return Math.min(asked, MOST_WORKERS);
  const count = Math.min(MOST_WORKERS, (navigator.hardwareConcurrency || 1) - 1);
  return count >= 2 ? count : 0;
}

const seekable = (video) => video.input.getFormat().then((f) => SEEKABLE.includes(f.mimeType), () => false);

// What the runs of ticks met, added up; the last run's frame is the video's.
function addRun(c, r) {
  c.read.unreadable += r.unreadable;
  if (r.reason) c.read.reason = r.reason;
  c.decoder.failures += r.failures;
  if (r.lastError) c.decoder.lastError = r.lastError;
  c.leftOut += r.leftOut;
  c.shown = r.shown;
  c.lastEnd = r.lastEnd;
}

async function convert(msg, job) {
  const { file, settings: p } = msg;
  if (typeof VideoDecoder === 'undefined') throw new Refusal('This browser has no WebCodecs video decoder (VideoDecoder), which converting needs');
  const startUs = Math.round(p.startSeconds * 1e6);
  const durationUs = p.durationSeconds >= 0 ? Math.round(p.durationSeconds * 1e6) : -1;
  // A worker that was not told the file ahead opens it now, its decoding workers too.
  if (!early.video) openEarly(file);
  const pool = early.pool;
  pool?.setUp({ settings: p, startUs, durationUs });
  try {
    const engine = await early.engine;
    job.timeline.engine = clockMs();
    const video = await early.video;
    job.timeline.opened = clockMs();
    const sideBySide = pool && (msg.workers > 0 || await seekable(video));
    await makeMovie(msg, job, engine, video, tickGrid(startUs, durationUs), sideBySide ? pool : null);
  } finally {
    pool?.close();
  }
}

// The movie of the video's ticks on grid, their frames picked here or by
// the workers of pool.
async function makeMovie(msg, job, engine, video, grid, pool) {
  const { file, settings: p, testMode, testTickDelayMs, testBorders } = msg;
  const c = {
    video, grid, tick: 0, lastUs: 0, shown: null, lastEnd: 0, finished: null, leftOut: 0,
    read: { unreadable: 0, reason: '' }, decoder: { failures: 0, lastError: '' },
    events: [],                         // the bar moves and Stop, as an events file says them
    fed: testMode ? [] : null,          // the grabs the ticks were given, for the tests
    picked: testMode ? [] : null,       // the times of the frames they showed
    // The conversion's time counts from the moment Convert was pressed.
    begunAt: (job.timeline.clicked ?? clockMs()) - performance.timeOrigin, lastReport: 0,
  };
  const expected = grid.expectedTicks(video.lengthUs);
  const finish = (reason) => { c.finished ??= reason; };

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
  // One tick on the grab, which holds the picture of the frame at us
  // (pixels: the grab a worker made of it, null when the grab holds it);
  // false once the movie is done. Again: the last grab as it is, once more.
  const runTick = async (us, pixels, again = false) => {
    if (!again) {
      if (job.stopped) { c.events.push(`${c.tick} stop`); finish('stopped'); return false; }
      // A test slows the ticks down, to move the bars and press Stop during the conversion.
      if (testTickDelayMs) await new Promise((ok) => setTimeout(ok, testTickDelayMs));
      applyControls();
      if (pixels) engine.grab(p).set(pixels);
    }
    c.lastUs = us;
    if (c.fed) { c.fed.push(engine.grab(p).slice()); c.picked.push(us); }
    const status = engine.tick();
    if (status === 1) { finish('write'); return false; }
    if (status === 2) { finish('full'); return false; }
    c.tick++;
    report(false);
    return true;
  };

  engine.begin({ ...p, paused: false });
  if (!pool) {
    // Here, one run from the start: the frames go straight into the encoder's grab.
    const fitter = new Fitter(engine, p, engine.quarterTurns(video.counterclockwise));
    const r = await pickTicks({
      video, grid, fitter, from: 0, until: Infinity, show: (k, us) => runTick(us, null), stopped: () => job.stopped,
    });
    addRun(c, r);
    if (r.ended || !grid.inMovie(c.tick)) finish('end');
  } else {
    job.wake = () => pool.wakeUp();
    let early = null;  // the grab of a frame that a run showed before its time
    try {
      job.timeline.runs = [];
      job.timeline.waitMs = 0;
      const plan = tickRuns(video, grid, pool.workers.length, testBorders);
      for await (const pick of pool.picks(plan, () => job.stopped || c.finished, job.timeline)) {
        if (pick.summary) {
          addRun(c, pick.summary);
          if (pick.summary.ended || !grid.inMovie(c.tick)) finish('end');
        } else if (pick.tick !== c.tick) {
          throw new Error(`the picked frames reached tick ${pick.tick} where the movie is at ${c.tick}`);
        } else if (c.tick > 0 && pick.us > grid.time(pick.tick)) {
          // A run that begins in damage shows its first frame that decodes
          // from its first tick on, as a movie that starts there would; one
          // run from the start shows the frame before the damage until then.
          early = pick.pixels ?? early;
          await runTick(c.lastUs, null);
        } else {
          await runTick(pick.us, pick.pixels ?? early);
          early = null;
        }
        if (c.finished) break;
      }
    } finally {
      job.wake = null;
      pool.close();  // what the workers still decode is not wanted
    }
  }
  if (!c.finished && job.stopped) { c.events.push(`${c.tick} stop`); finish('stopped'); }
  finish('end');

  if (c.tick === 0 && c.finished !== 'stopped') {
    try { engine.end(); } catch { /* no whole record: nothing to keep */ }
    throw new Refusal(noTick(c, file.name));
  }
  // A video's movie ends on a whole record: its last picture once more.
  if (c.finished === 'end' && engine.pendingBytes() > 0) await runTick(c.lastUs, null, true);
  report(true);
  const movie = engine.end();
  job.timeline.ended = clockMs();
  self.postMessage({
    type: 'done', movie, status: engine.status(), problem: remarks(c), stopped: c.finished === 'stopped',
    ticks: c.tick, elapsed: (performance.now() - c.begunAt) / 1000, leftOut: c.leftOut, timeline: job.timeline,
    test: testMode ? { fed: concat(c.fed), picked: c.picked, events: c.events.join('\n') } : null,
  }, [movie.buffer]);
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of parts) { out.set(a, at); at += a.length; }
  return out;
}
