// SPDX-License-Identifier: GPL-3.0-or-later
// One of the workers that pick a conversion's frames side by side: it loads
// the engine as soon as it starts and opens the video once it is given the
// file, both before the conversion begins where the page starts it early;
// then it converts each run of ticks it is given into the grabs that its
// ticks show, handed back in tick order, a grab only where a tick shows
// another frame than the tick before.
import { loadEngine } from './engine.js';
import { Fitter } from './fitter.js';
import { tickGrid } from './tick-grid.js';
import { pickTicks } from './tick-picker.js';
import { openVideo } from './video-file.js';

const clockMs = () => performance.timeOrigin + performance.now();

// When (ms since 1970) the worker started, had its engine and had opened the video.
const marks = { started: clockMs(), engine: 0, opened: 0 };
const engineLoaded = loadEngine().then((engine) => { marks.engine = clockMs(); return engine; });
engineLoaded.catch(() => {});  // told when a run asks for it
let opened = null;  // the video, once opened
let ready = null;   // the engine, the video, the fit and the tick grid of the conversion
let queue = Promise.resolve();  // the runs, one after the other

async function openFile(file) {
  const video = await openVideo(file);
  marks.opened = clockMs();
  return video;
}

async function setUp({ settings: p, startUs, durationUs }) {
  const engine = await engineLoaded;
  const video = await opened;
  const fitter = new Fitter(engine, p, engine.quarterTurns(video.counterclockwise));
  return { engine, video, fitter, p, grid: tickGrid(startUs, durationUs) };
}

async function pickRun({ id, from, until }) {
  const begun = clockMs();
  const { engine, video, fitter, p, grid } = await ready;
  const show = (tick, us, placed) => {
    const pixels = placed ? engine.grab(p).slice() : null;
    self.postMessage({ type: 'tick', id, tick, us, pixels }, pixels ? [pixels.buffer] : []);
    return true;
  };
  const summary = await pickTicks({ video, grid, fitter, from, until, show, stopped: () => false });
  summary.times = { ...summary.times, ...marks, begun, done: clockMs() };
  self.postMessage({ type: 'run-done', id, summary });
}

self.onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'open') {
    opened = openFile(msg.file);
    opened.catch(() => {});
  } else if (msg.type === 'setup') {
    ready = setUp(msg);
    ready.catch(() => {});
  } else if (msg.type === 'run') {
    queue = queue.then(() => pickRun(msg))
      .catch((err) => self.postMessage({ type: 'failed', message: String(err.message || err) }));
  }
};
