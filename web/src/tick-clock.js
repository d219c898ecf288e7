// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's clock, apart from any timer so that it can be tried on a
// clock of its own. Tick k is due at start + k x tickMs, reckoned from the
// start and the tick's number, never from when the last tick ran, so a late
// timer does not push the ticks after it and the ticks never drift. As the
// main window's timer, ticks do not queue up: a tick whose time has passed
// before the one ahead of it ran is lost and not made up for. The first tick
// comes one tick after the start.

// The tick to wait for once tick last has run at nowMs, and when it is due:
// the next one, or the first still to come when the ones after last are
// overdue. A tick due right now is still in time.
export function nextTick(startMs, tickMs, last, nowMs) {
  const tick = Math.max(last + 1, Math.ceil((nowMs - startMs) / tickMs));
  return { tick, dueMs: startMs + tick * tickMs };
}

// Whether a tick due at dueMs comes too late at nowMs to be run: the next
// one is overdue already. A tick handed on through a queue (a worker's
// messages to a busy page) is lost then, so that after a stall the newest
// tick runs once instead of all of them in a burst.
export function overdue(dueMs, tickMs, nowMs) {
  return nowMs > dueMs + tickMs;
}

// Calls onTick(k, dueMs) at each tick k from 1 on, with clock.now() the time in
// milliseconds and clock.after(ms, fire) / clock.cancel(timer) a timeout, as
// setTimeout and clearTimeout; returns a function that stops the ticks.
export function runTicks(clock, tickMs, onTick) {
  const start = clock.now();
  let waiting = nextTick(start, tickMs, 0, start), timer = null, stopped = false;
  const wait = () => {
    timer = clock.after(Math.max(0, waiting.dueMs - clock.now()), fire);
  };
  const fire = () => {
    if (stopped) return;
    onTick(waiting.tick, waiting.dueMs);
    waiting = nextTick(start, tickMs, waiting.tick, clock.now());
    wait();
  };
  wait();
  return () => {
    stopped = true;
    clock.cancel(timer);
  };
}
