// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's clock (tick-clock.js) on the worker's timer: it posts the
// number of each tick and when it was due, in milliseconds since 1970 as
// performance.timeOrigin + performance.now() tells them, which the page's
// clock tells the same. It runs in a worker because a browser slows the timers
// of a page that is hidden, as the page is while the user records another
// window.
import { runTicks } from './tick-clock.js';

const timer = { now: () => performance.now(), after: (ms, fire) => setTimeout(fire, ms), cancel: clearTimeout };
let stop = null;
self.onmessage = (e) => {
  stop?.();
  stop = null;
  if (e.data.type === 'start') stop = runTicks(timer, e.data.ms, (tick, dueMs) => self.postMessage({ tick, dueAt: performance.timeOrigin + dueMs }));
};
