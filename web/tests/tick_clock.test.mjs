// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's clock on a clock of the test's own, whose timeouts fire
// late: the ticks stay at start + k x 63 ms however late each timeout is,
// lateness never adds up, and a stall longer than a tick loses the ticks it
// covers, as the main window's timer does, instead of running them in a burst.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { nextTick, overdue, runTicks } from '../src/tick-clock.js';

const TICK_MS = 63, START_MS = 5000;

// A clock whose k-th timeout (from 0) fires lateMs(k) after it is due; runs
// the ticks until count have run, and gives when each ran and what was asked.
function runOnLateClock(count, lateMs) {
  let now = START_MS, pending = null, timeouts = 0;
  const clock = {
    now: () => now,
    after: (ms, fire) => { pending = { at: now + ms + lateMs(timeouts++), fire }; return pending; },
    cancel: (timer) => { if (pending === timer) pending = null; },
  };
  const ran = [];
  const stop = runTicks(clock, TICK_MS, (tick, dueMs) => ran.push({ tick, at: now, dueMs }));
  while (ran.length < count) {
    const { at, fire } = pending;
    pending = null;
    now = at;
    fire();
  }
  stop();
  assert.equal(pending, null, 'stopping cancels the waiting timeout');
  return ran;
}

// Lateness that varies from 0 to 40 ms, the same at every run.
function varyingLateness() {
  let s = 11;
  return () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return (s >>> 16) % 41; };
}

describe('the recording clock', () => {
  test('after 600 late timeouts tick k still runs at start + k x 63 ms plus only its own lateness', () => {
    const late = [];
    const lateness = varyingLateness();
    const ran = runOnLateClock(600, () => { const ms = lateness(); late.push(ms); return ms; });
    assert.deepEqual(ran.map((r) => r.tick), Array.from({ length: 600 }, (_, i) => i + 1));
    ran.forEach((r, i) => {
      assert.equal(r.dueMs, START_MS + r.tick * TICK_MS, `tick ${r.tick}`);
      assert.equal(r.at, r.dueMs + late[i], `tick ${r.tick}`);
    });
  });

  // A stall of stallMs on the timeout of tick 100: the ticks due before it
  // ends are lost, and the ticks go on at their own times after it.
  const stalls = [
    { stallMs: 62, lost: [] },
    { stallMs: 63, lost: [] },  // the next tick is due right then, and runs at once
    { stallMs: 64, lost: [101] },
    { stallMs: 200, lost: [101, 102, 103] },
    { stallMs: 1000, lost: Array.from({ length: 15 }, (_, i) => 101 + i) },
  ];
  for (const { stallMs, lost } of stalls) {
    test(`a stall of ${stallMs} ms loses ${lost.length} ticks and keeps the others on time`, () => {
      const ran = runOnLateClock(300, (k) => (k === 99 ? stallMs : 0));
      const ticks = ran.map((r) => r.tick);
      const expected = Array.from({ length: 300 + lost.length }, (_, i) => i + 1).filter((k) => !lost.includes(k));
      assert.deepEqual(ticks, expected);
      for (const r of ran) {
        assert.equal(r.at, START_MS + r.tick * TICK_MS + (r.tick === 100 ? stallMs : 0), `tick ${r.tick}`);
      }
    });
  }

  const cases = [
    { last: 0, nowMs: 0, next: 1 },          // the first tick comes one tick after the start
    { last: 5, nowMs: 5 * 63 - 0.5, next: 6 },  // a timer a little early takes the next tick
    { last: 5, nowMs: 5 * 63 + 40, next: 6 },
    { last: 5, nowMs: 6 * 63, next: 6 },
    { last: 5, nowMs: 6 * 63 + 1, next: 7 },
    { last: 5, nowMs: 9 * 63 + 62, next: 10 },
  ];
  for (const c of cases) {
    test(`after tick ${c.last} at ${c.nowMs} ms the next is tick ${c.next}`, () => {
      assert.deepEqual(nextTick(START_MS, TICK_MS, c.last, START_MS + c.nowMs),
        { tick: c.next, dueMs: START_MS + c.next * TICK_MS });
    });
  }

  // Ticks queued to a page busy from 1000 ms to 1200 ms: only the newest of
  // them runs, once, when the page is free again.
  test('of the ticks queued while the page was busy only the newest runs', () => {
    const queued = [1008, 1071, 1134, 1197].map((dueMs) => ({ dueMs, runs: !overdue(dueMs, TICK_MS, 1200) }));
    assert.deepEqual(queued.filter((t) => t.runs).map((t) => t.dueMs), [1197]);
    assert.equal(overdue(1000, TICK_MS, 1063), false, 'a tick handed on just as the next is due still runs');
    assert.equal(overdue(1000, TICK_MS, 1063.5), true);
  });
});
