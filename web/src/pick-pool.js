// SPDX-License-Identifier: GPL-3.0-or-later
// The workers that pick a conversion's frames side by side (pick-worker.js):
// runs of ticks handed out a few ahead of the run the encoder is at, and
// their grabs given back in tick order. Only those runs wait in memory.
// The workers start (and load their engines) with the pool, open the file
// when told, and learn the conversion's settings last, so that a pool made
// ahead of the conversion has done all but the conversion itself.
const AHEAD = 1;  // runs handed out beyond one for each worker

const clockMs = () => performance.timeOrigin + performance.now();

export class PickPool {
  constructor(count) {
    Object.assign(this, { workers: [], runs: [], wake: null, failed: null });
    for (let i = 0; i < count; i++) {
      const worker = new Worker(new URL('./pick-worker.js', import.meta.url), { type: 'module' });
      worker.onmessage = (e) => this.receive(worker, e.data);
      worker.onerror = (e) => this.fail(e.message || 'a worker that decodes the video stopped');
      worker.runs = 0;
      worker.index = i;
      this.workers.push(worker);
    }
  }

  // The file each worker opens.
  open(file) {
    for (const worker of this.workers) worker.postMessage({ type: 'open', file });
  }

  // The conversion: the movie's settings, the tick grid's start and duration.
  setUp(setup) {
    for (const worker of this.workers) worker.postMessage({ type: 'setup', ...setup });
  }

  receive(worker, m) {
    if (m.type === 'failed') return this.fail(m.message);
    const run = this.runs[m.id];
    if (m.type === 'tick') {
      run.ticks.push(m);
      run.times.firstTickIn ||= clockMs();
    }
    if (m.type === 'run-done') {
      run.summary = m.summary;
      worker.runs--;
    }
    this.wakeUp();
  }

  fail(message) {
    this.failed ??= message;
    this.wakeUp();
  }

  // A message, a failure or Stop wakes the loop that hands the ticks on.
  wakeUp() { const w = this.wake; this.wake = null; w?.(); }
  nextEvent() { return new Promise((ok) => { this.wake = ok; }); }

  give([from, until]) {
    const worker = this.workers.reduce((a, b) => (b.runs < a.runs ? b : a));
    worker.runs++;
    worker.postMessage({ type: 'run', id: this.runs.length, from, until });
    this.runs.push({ ticks: [], summary: null, times: { from, until, worker: worker.index, given: clockMs() } });
  }

  // The picks of the runs that plan (an async iterator of [from, until))
  // gives, in order: each tick's { tick, us, pixels } (pixels null for the
  // frame of the tick before), then its run's { summary }; until stopped().
  // timeline: the runs' times, in order, and how long the encoder waited for them (waitMs).
  async* picks(plan, stopped, timeline = { runs: [], waitMs: 0 }) {
    let planned = true;
    for (let i = 0; ; i++) {
      while (planned && this.runs.length < i + this.workers.length + AHEAD) {
        const next = await plan.next();
        if (next.done) planned = false;
        else this.give(next.value);
      }
      if (i >= this.runs.length) return;
      const run = this.runs[i];
      for (;;) {
        if (this.failed) throw new Error(this.failed);
        if (stopped()) return;
        if (run.ticks.length) yield run.ticks.shift();
        else if (run.summary) break;
        else {
          const waited = clockMs();
          await this.nextEvent();
          timeline.waitMs += clockMs() - waited;
        }
      }
      timeline.runs.push({ ...run.times, ...run.summary.times, decoded: run.summary.decoded, leftOut: run.summary.leftOut,
        placeMs: run.summary.placeMs });
      this.runs[i] = null;
      yield { summary: run.summary };
    }
  }

  close() {
    for (const worker of this.workers) worker.terminate();
  }
}
