// SPDX-License-Identifier: GPL-3.0-or-later
// The panel that looks at a movie: what brisklet-mvi info and check say of
// it, and the movie played at its real speed, 126 ms a record, blended or
// flickering its four subframes as the phone does. The file stays where it
// is: movie-worker.js reads it a piece at a time, and each picture asked for.
import { acceptDrops } from './app.js';

const $ = (id) => document.getElementById(id);
const RECORD_MS = 126;

export function setUpMovie() {
  const input = $('movie-file'), view = $('player-view'), ctx = view.getContext('2d');
  const scrub = $('scrub'), playButton = $('play'), blend = $('blend'), outline = $('outline');
  const worker = new Worker('movie-worker.js', { type: 'module' });
  let movie = null, playing = false, playStart = 0, playFrom = 0, raf = 0;
  // A picture is asked for only when the last one has come: while playing,
  // the newest wish replaces one not yet sent.
  let waiting = false, wish = null;
  acceptDrops($('movie-drop'), input);

  const ask = () => {
    if (waiting || !wish) return;
    waiting = true;
    worker.postMessage({ type: 'picture', ...wish });
    wish = null;
  };
  // The picture of record k at ms into it: the blend, or the subframe that
  // the display shows then.
  const draw = (k, ms) => {
    if (!movie || movie.records === 0) return;
    let subframe = -1;
    if (!blend.checked) {
      const tick = ms < RECORD_MS / 2 ? 0 : 1, within = (ms % (RECORD_MS / 2)) / (RECORD_MS / 2);
      subframe = 2 * tick + (within < movie.subframeShares[2 * tick] ? 0 : 1);
    }
    scrub.value = String(k);
    $('scrub-at').textContent = `${k + 1} of ${movie.records}, ${(k * RECORD_MS / 1000).toFixed(2)} s`;
    wish = { record: k, subframe, outline: outline.checked };
    ask();
  };

  worker.onerror = (e) => {
    $('check-out').textContent = `The movie cannot be looked at: ${e.message || 'the page\'s reader did not start'}`;
    $('check-out').className = 'problem';
  };
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'looked') { shown(m); return; }
    waiting = false;
    if (m.rgba && movie) ctx.putImageData(new ImageData(new Uint8ClampedArray(m.rgba.buffer), movie.width, movie.height), 0, 0);
    window.brisklet.drawn = { record: m.record, picture: Boolean(m.rgba), pending: wish !== null };
    ask();
  };

  const frame = (now) => {
    if (!playing) return;
    const elapsed = now - playStart;
    const k = playFrom + Math.floor(elapsed / RECORD_MS);
    if (k >= movie.records) { stopPlaying(); draw(movie.records - 1, 0); return; }
    draw(k, elapsed % RECORD_MS);
    raf = requestAnimationFrame(frame);
  };
  const stopPlaying = () => {
    playing = false;
    cancelAnimationFrame(raf);
    playButton.textContent = 'Play';
  };
  playButton.addEventListener('click', () => {
    if (!movie || movie.records === 0) return;
    if (playing) { stopPlaying(); return; }
    playFrom = Number(scrub.value) >= movie.records - 1 ? 0 : Number(scrub.value);
    playStart = performance.now();
    playing = true;
    playButton.textContent = 'Pause';
    raf = requestAnimationFrame(frame);
  });
  scrub.addEventListener('input', () => {
    if (playing) { playFrom = Number(scrub.value); playStart = performance.now(); }
    draw(Number(scrub.value), 0);
  });
  for (const box of [blend, outline]) box.addEventListener('change', () => draw(Number(scrub.value), 0));

  const shown = (m) => {
    $('info-out').textContent = m.info.out + m.info.err;
    $('check-out').textContent = m.check.out + m.check.err;
    $('check-out').className = m.check.status === 0 ? 'good' : 'problem';
    movie = m.movie;
    $('player').hidden = movie.records === 0;
    if (movie.records > 0) {
      view.width = movie.width; view.height = movie.height;
      scrub.max = String(movie.records - 1);
      draw(0, 0);
    }
    window.brisklet.inspected = { name: m.name, info: m.info, check: m.check, infoJson: m.infoJson, memory: m.memory };
  };

  input.addEventListener('change', () => {
    const file = input.files[0];
    if (!file) return;
    stopPlaying();
    movie = null;
    $('info-out').textContent = $('check-out').textContent = `Reading ${file.name}...`;
    $('check-out').className = '';
    worker.postMessage({ type: 'look', file });
  });
}
