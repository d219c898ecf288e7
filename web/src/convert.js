// SPDX-License-Identifier: GPL-3.0-or-later
// The panel that converts a video file: the worker does the work, this file
// shows how far it has come and offers the movie.
import {
  acceptDrops, lockProperties, movieNameFor, movieProperties, offerDownload, onBars, parseTime, propertiesProblem,
  testMode,
} from './app.js';

const $ = (id) => document.getElementById(id);

function clock(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '–';
  const s = Math.round(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export function setUpConvert() {
  const fileInput = $('video-file'), start = $('convert-start'), stop = $('convert-stop');
  const message = $('convert-message'), bar = $('convert-progress'), text = $('convert-progress-text');
  const link = $('convert-download'), preview = $('convert-preview').getContext('2d');
  let worker = null;  // the worker of the conversion under way
  // The next conversion's worker, started ahead with its engines loaded and,
  // once a file is chosen, that file opened (file: the one it opened).
  let ahead = null;
  // ?workers=N chooses how many workers decode side by side (0: the
  // conversion's own worker alone).
  const query = new URLSearchParams(location.search);
  const workers = query.has('workers') ? Number(query.get('workers')) : -1;
  const startAhead = (file = fileInput.files[0]) => {
    ahead?.worker.terminate();
    ahead = { worker: new Worker('convert-worker.js', { type: 'module' }), file: null };
    ahead.worker.postMessage({ type: 'prepare', workers });
    if (file) openAhead(file);
  };
  // A worker opens one file: another file takes a new worker.
  const openAhead = (file) => {
    if (ahead.file) return startAhead(file);
    ahead.file = file;
    ahead.worker.postMessage({ type: 'open', file });
  };

  acceptDrops($('drop'), fileInput);
  if (typeof VideoDecoder === 'undefined') {
    message.textContent = 'This browser has no WebCodecs video decoder, which converting a file needs. ' +
      'Recording and looking at movies still work; a current Chrome, Edge or Safari converts.';
    message.className = 'problem';
    fileInput.disabled = true;
    return;
  }
  startAhead();
  fileInput.addEventListener('change', () => {
    start.disabled = fileInput.files.length === 0 || worker !== null;
    if (!ahead) startAhead();
    else if (fileInput.files.length && fileInput.files[0] !== ahead.file) openAhead(fileInput.files[0]);
    if (fileInput.files.length) { message.textContent = ''; message.className = ''; }
  });
  onBars((name, value) => { if (worker) worker.postMessage({ type: 'control', name, value }); });

  const say = (words, problem = false) => { message.textContent = words; message.className = problem ? 'problem' : ''; };
  const finish = () => {
    worker.terminate();
    worker = null;
    // The next conversion's worker starts once a file is chosen or Convert is pressed again, so that a
    // finished conversion leaves nothing starting behind it (Chromium's DevTools, which the tests drive
    // it by, can lose the next tab when one closes while a worker starts workers of its own).
    ahead = null;
    lockProperties(false);
    stop.disabled = true;
    start.disabled = fileInput.files.length === 0;
  };

  start.addEventListener('click', () => {
    const clickedAt = performance.timeOrigin + performance.now();
    const file = fileInput.files[0];
    if (!file) return;
    const startText = $('start').value, durationText = $('duration').value;
    const startSeconds = startText.trim() ? parseTime(startText) : 0;
    const durationSeconds = durationText.trim() ? parseTime(durationText) : -1;
    if (startSeconds === null || durationSeconds === null) {
      say('Start and duration take seconds (12.5) or [hh:]mm:ss[.ms].', true);
      return;
    }
    const problem = propertiesProblem();
    if (problem) {
      say(problem, true);
      window.brisklet.conversion = { running: false, failed: problem };
      return;
    }
    const settings = { ...movieProperties(), startSeconds, durationSeconds };
    const p = settings;
    const canvas = $('convert-preview');
    canvas.width = p.width; canvas.height = p.height;
    link.hidden = true;
    say('Converting…');
    bar.value = 0; bar.removeAttribute('value');
    lockProperties(true);
    start.disabled = true; stop.disabled = false;
    if (!ahead) startAhead(file);
    else if (ahead.file !== file) openAhead(file);
    worker = ahead.worker;
    ahead = null;
    window.brisklet.conversion = { running: true, settings };
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.type === 'progress') {
        if (m.expected > 0) bar.value = Math.min(m.ticks / m.expected, 1);
        const videoSeconds = m.ticks * 0.063;
        const speed = m.elapsed > 0 ? videoSeconds / m.elapsed : 0;
        const left = m.expected > 0 && speed > 0 ? (m.expected - m.ticks) * 0.063 / speed : NaN;
        const share = m.expected > 0 ? `${Math.floor(100 * Math.min(m.ticks / m.expected, 1))}%` : `${m.ticks} ticks`;
        text.textContent = `${share} done, ${speed.toFixed(1)}× real time, ${clock(left)} left. ${m.status}`;
        preview.putImageData(m.preview, 0, 0);
        window.brisklet.conversion.ticks = m.ticks;
      } else if (m.type === 'done') {
        bar.value = 1;
        const name = movieNameFor(file.name);
        offerDownload(link, m.movie, name);
        const speed = m.elapsed > 0 ? (m.ticks * 0.063 / m.elapsed).toFixed(1) : '–';
        text.textContent = `${m.stopped ? 'Stopped' : 'Done'}: ${m.status}, ${speed}× real time.`;
        say(m.problem || (m.stopped ? 'Stopped: the movie keeps every whole record.' : 'The movie is ready.'),
          Boolean(m.problem));
        Object.assign(window.brisklet.conversion, {
          running: false, movie: m.movie, name, leftOut: m.leftOut, status: m.status, problem: m.problem, elapsed: m.elapsed,
          timeline: m.timeline,
          ...(testMode ? m.test : {}),
        });
        finish();
      } else if (m.type === 'failed') {
        bar.value = 0;
        text.textContent = '';
        say(m.message, true);
        Object.assign(window.brisklet.conversion, { running: false, failed: m.message });
        finish();
      }
    };
    worker.onerror = (e) => {
      say(`The conversion failed: ${e.message}`, true);
      Object.assign(window.brisklet.conversion, { running: false, failed: e.message });
      finish();
    };
    // The tests slow the ticks down (delay, ms a tick) and choose the
    // ticks where the workers' runs of ticks begin (borders).
    const testTickDelayMs = testMode ? Number(query.get('delay') || 0) : 0;
    const testBorders = testMode ? query.get('borders')?.split(',').map(Number) ?? null : null;
    worker.postMessage({ type: 'start', file, settings, testMode, testTickDelayMs, workers, testBorders, clickedAt });
  });
  stop.addEventListener('click', () => { if (worker) worker.postMessage({ type: 'stop' }); });
}
