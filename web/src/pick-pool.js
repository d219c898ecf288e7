// SPDX-License-Identifier: GPL-3.0-or-later
// The workers that pick a conversion's frames side by side (pick-worker.js):
// runs of ticks handed out a few ahead of the run the encoder is at, and
// their grabs given back in tick order. Only those runs wait in memory.
const AHEAD = 1;  // runs handed out beyond one for each worker

export class PickPool {
  // setup: what each worker opens (the file, the movie's settings, the tick grid's start and duration).
  constructor(count, setup) {
    Object.assign(this, { workers: [], runs: [], wake: null, failed: null });
    for (let i = 0; i < count; i++) {
      const worker = new Worker(new URL('./pick-worker.js', import.meta.url), { type: 'module' });
      worker.onmessage = (e) => this.receive(worker, e.data);
      worker.onerror = (e) => this.fail(e.message || 'a worker that decodes the video stopped');
      worker.postMessage({ type: 'setup', ...setup });
      worker.runs = 0;
      this.workers.push(worker);
    }
  }

  receive(worker, m) {
    if (m.type === 'failed') return this.fail(m.message);
    const run = this.runs[m.id];
    if (m.type === 'tick') run.ticks.push(m);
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
    this.runs.push({ ticks: [], summary: null });
  }

  // The picks of the runs that plan (an async iterator of [from, until))
  // gives, in order: each tick's { tick, us, pixels } (pixels null for the
  // frame of the tick before), then its run's { summary }; until stopped().
  async* picks(plan, stopped) {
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
        else await this.nextEvent();
      }
      this.runs[i] = null;
      yield { summary: run.summary };
    }
  }

  close() {
    for (const worker of this.workers) worker.terminate();
  }
}
