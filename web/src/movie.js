// SPDX-License-Identifier: GPL-3.0-or-later
// The panel that looks at a movie: what brisklet-mvi info and check say of
// it, and the movie played at its real speed, 126 ms a record, blended or
// flickering its four subframes as the phone does.
import { acceptDrops } from './app.js';

const $ = (id) => document.getElementById(id);
const RECORD_MS = 126;

export function setUpMovie(engine) {
  const input = $('movie-file'), view = $('player-view'), ctx = view.getContext('2d');
  const scrub = $('scrub'), playButton = $('play'), blend = $('blend'), outline = $('outline');
  let movie = null, playing = false, playStart = 0, playFrom = 0, raf = 0;
  acceptDrops($('movie-drop'), input);

  // The picture of record k at ms into it: the blend, or the subframe that
  // the display shows then.
  const draw = (k, ms) => {
    if (!movie || movie.records === 0) return;
    let subframe = -1;
    if (!blend.checked) {
      const tick = ms < RECORD_MS / 2 ? 0 : 1, within = (ms % (RECORD_MS / 2)) / (RECORD_MS / 2);
      subframe = 2 * tick + (within < engine.subframeShare(2 * tick) ? 0 : 1);
    }
    const rgba = engine.playPicture(k, subframe, outline.checked);
    if (rgba) ctx.putImageData(new ImageData(rgba, movie.width, movie.height), 0, 0);
    scrub.value = String(k);
    $('scrub-at').textContent = `${k + 1} of ${movie.records}, ${(k * RECORD_MS / 1000).toFixed(2)} s`;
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

  input.addEventListener('change', async () => {
    const file = input.files[0];
    if (!file) return;
    stopPlaying();
    const bytes = new Uint8Array(await file.arrayBuffer());
    const info = engine.inspect('info', file.name, bytes);
    const check = engine.inspect('check', file.name, bytes);
    $('info-out').textContent = info.out + info.err;
    $('check-out').textContent = check.out + check.err;
    $('check-out').className = check.status === 0 ? 'good' : 'problem';
    window.brisklet.inspected = { name: file.name, info, check, infoJson: engine.inspect('info', file.name, bytes, true) };
    movie = engine.playLoad(bytes);
    $('player').hidden = movie.records === 0;
    if (movie.records > 0) {
      view.width = movie.width; view.height = movie.height;
      scrub.max = String(movie.records - 1);
      draw(0, 0);
    }
  });
}
