// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's clock: tick k is due at the start + k x 63 ms, so a late
// tick makes the next one sooner and the ticks never drift. It runs in a
// worker because a browser slows the timers of a page that is hidden, as the
// page is while the user records another window.
let timer = 0;
self.onmessage = (e) => {
  clearTimeout(timer);
  if (e.data.type !== 'start') return;
  const start = performance.now(), ms = e.data.ms;
  let tick = 0;
  const next = () => {
    tick++;
    timer = setTimeout(() => { self.postMessage(tick); next(); }, Math.max(0, start + tick * ms - performance.now()));
  };
  next();
};
