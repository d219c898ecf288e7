// SPDX-License-Identifier: GPL-3.0-or-later
// One of the workers that pick a conversion's frames side by side: it opens
// the video once, then converts each run of ticks it is given into the
// grabs that its ticks show, handed back in tick order, a grab only where a
// tick shows another frame than the tick before.
import { loadEngine } from './engine.js';
import { Fitter } from './fitter.js';
import { tickGrid } from './tick-grid.js';
import { pickTicks } from './tick-picker.js';
import { openVideo } from './video-file.js';

let ready = null;  // the engine, the video and the fit, once set up
let queue = Promise.resolve();  // the runs, one after the other

async function setUp({ file, settings: p, startUs, durationUs }) {
  const engine = await loadEngine();
  const video = await openVideo(file);
  const fitter = new Fitter(engine, p, engine.quarterTurns(video.counterclockwise));
  return { engine, video, fitter, p, grid: tickGrid(startUs, durationUs) };
}

async function pickRun({ id, from, until }) {
  const { engine, video, fitter, p, grid } = await ready;
  const show = (tick, us, placed) => {
    const pixels = placed ? engine.grab(p).slice() : null;
    self.postMessage({ type: 'tick', id, tick, us, pixels }, pixels ? [pixels.buffer] : []);
    return true;
  };
  const summary = await pickTicks({ video, grid, fitter, from, until, show, stopped: () => false });
  self.postMessage({ type: 'run-done', id, summary });
}

self.onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'setup') {
    ready = setUp(msg);
    ready.catch(() => {});  // told when a run asks for it
  } else if (msg.type === 'run') {
    queue = queue.then(() => pickRun(msg))
      .catch((err) => self.postMessage({ type: 'failed', message: String(err.message || err) }));
  }
};
