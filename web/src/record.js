// SPDX-License-Identifier: GPL-3.0-or-later
// The panel that records a shared screen, window or tab: a rectangle of the
// movie's size x zoom over the shared picture is what the encoder takes every
// 63 ms, on the clock of tick-worker.js. Share makes the movie and shows the
// preview; Record, Pause and Stop work as in the main window.
import {
  lockProperties, movieProperties, offerDownload, onBars, propertiesProblem, testMode,
} from './app.js';
import { cropRectangle } from './crop.js';
import { previewImage, TICK_MS } from './engine.js';
import { overdue } from './tick-clock.js';

const $ = (id) => document.getElementById(id);

export function setUpRecord(engine) {
  const share = $('share'), rec = $('rec-record'), pause = $('rec-pause'), stop = $('rec-stop');
  const stage = $('stage'), stageView = $('stage-view'), crop = $('crop');
  const status = $('rec-status'), message = $('rec-message'), link = $('rec-download');
  const preview = $('rec-preview').getContext('2d');
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  let stream = null, p = null, clock = null, tick = 0, grabCtx = null, viewCtx = null;
  let fed = null, events = [], controls = [];

  const say = (words, problem = false) => { message.textContent = words; message.className = problem ? 'problem' : ''; };
  const setButtons = (recording) => {
    share.disabled = stream !== null;
    rec.disabled = stream === null || recording;
    pause.disabled = stream === null || !recording;
    stop.disabled = stream === null;
  };
  onBars((name, value) => { if (stream) controls.push({ name, value }); });

  const cropRect = cropRectangle(crop, stageView, video);
  window.brisklet.moveCrop = (x, y) => cropRect.moveTo(x, y);

  const applyControls = () => {
    for (const c of controls.splice(0)) {
      if (c.name === 'record') engine.record();
      if (c.name === 'pause') engine.pause();
      if (c.name === 'bright') engine.bright(c.value);
      if (c.name === 'contr') engine.contr(c.value);
      if (c.name === 'cth') engine.cth(c.value);
      events.push(c.value === undefined ? `${tick} ${c.name}` : `${tick} ${c.name} ${c.value}`);
    }
  };

  const runTick = () => {
    applyControls();
    if (video.videoWidth > 0) {
      const w = p.width * p.zoom, h = p.height * p.zoom;
      const at = cropRect.place();
      grabCtx.drawImage(video, at.x, at.y, w, h, 0, 0, w, h);
      engine.putRgba(grabCtx.getImageData(0, 0, w, h).data);
      if (fed) fed.push(engine.grab(p).slice());
      const result = engine.tick();
      tick++;
      preview.putImageData(previewImage(engine, p), 0, 0);
      status.textContent = engine.status();
      if (result !== 0) { end(result === 2 ? 'Movie is full' : 'Cannot write file'); return; }
      // The shared picture, shown small, once every other tick.
      if (tick % 2 === 0) viewCtx.drawImage(video, 0, 0, stageView.width, stageView.height);
    }
  };
  const startClock = () => {
    clock = new Worker('tick-worker.js', { type: 'module' });
    // A tick that reaches a page busy for longer than a tick is lost, as in the main window.
    clock.onmessage = (e) => {
      if (stream && !overdue(e.data.dueAt, TICK_MS, performance.timeOrigin + performance.now())) runTick();
    };
    clock.postMessage({ type: 'start', ms: TICK_MS });
  };
  const stopClock = () => {
    clock?.terminate();
    clock = null;
  };

  const end = (reason) => {
    stopClock();
    if (!stream) return;
    for (const track of stream.getTracks()) track.stop();
    stream = null;
    lockProperties(false);
    setButtons(false);
    try {
      const bytes = engine.end();
      const name = `screen-${new Date().toISOString().slice(0, 19).replace(/[:T]/g, '-')}.mvi`;
      offerDownload(link, bytes, name);
      status.textContent = engine.status();
      say(reason ? `${reason}: the movie keeps every whole record.` : 'The movie is ready.', Boolean(reason));
      window.brisklet.recording = { movie: bytes, status: engine.status(), reason,
        ...(testMode ? { fed: concat(fed), events: events.join('\n'), settings: p } : {}) };
    } catch (err) {
      say(err.message, true);
      window.brisklet.recording = { failed: err.message };
    }
  };

  share.addEventListener('click', async () => {
    if (!navigator.mediaDevices?.getDisplayMedia) {
      say('This browser cannot share a screen with a page (it has no getDisplayMedia).', true);
      return;
    }
    const problem = propertiesProblem();
    if (problem) {
      say(problem, true);
      window.brisklet.recording = { failed: problem };
      return;
    }
    try {
      stream = await navigator.mediaDevices.getDisplayMedia({ video: { frameRate: 30 }, audio: false });
    } catch (err) {
      stream = null;
      say(err.name === 'NotAllowedError' ? 'The screen was not shared: the browser or you refused it. No movie was made.'
        : `The screen cannot be shared: ${err.message}`, true);
      window.brisklet.recording = { failed: err.name };
      return;
    }
    p = movieProperties();
    video.srcObject = stream;
    await video.play();
    if (video.videoWidth < p.width * p.zoom || video.videoHeight < p.height * p.zoom) {
      for (const track of stream.getTracks()) track.stop();
      stream = null;
      say(`The shared picture (${video.videoWidth} by ${video.videoHeight}) is smaller than the movie's ` +
        `${p.width * p.zoom} by ${p.height * p.zoom} pixels.`, true);
      return;
    }
    stream.getVideoTracks()[0].addEventListener('ended', () => end('The sharing ended'));
    if (testMode) window.brisklet.recordStream = stream;
    const canvas = $('rec-preview');
    canvas.width = p.width; canvas.height = p.height;
    const grab = new OffscreenCanvas(p.width * p.zoom, p.height * p.zoom);
    grabCtx = grab.getContext('2d', { willReadFrequently: true, alpha: false });
    grabCtx.imageSmoothingEnabled = false;
    stage.hidden = false;
    stageView.width = Math.min(video.videoWidth, 960);
    stageView.height = Math.round(stageView.width * video.videoHeight / video.videoWidth);
    viewCtx = stageView.getContext('2d');
    viewCtx.drawImage(video, 0, 0, stageView.width, stageView.height);
    cropRect.reset(p.width * p.zoom, p.height * p.zoom);
    try {
      engine.begin({ ...p, paused: true });
    } catch (err) {
      end();
      say(err.message, true);
      return;
    }
    lockProperties(true);
    link.hidden = true;
    fed = testMode ? [] : null;
    events = [];
    controls = [];
    tick = 0;
    say('Drag the rectangle over the picture and press Record.');
    setButtons(false);
    crop.focus();
    startClock();
    window.brisklet.recording = { running: true, settings: p };
  });
  rec.addEventListener('click', () => { controls.push({ name: 'record' }); setButtons(true); say('Recording.'); });
  pause.addEventListener('click', () => { controls.push({ name: 'pause' }); setButtons(false); say('Paused.'); });
  stop.addEventListener('click', () => end());
  window.brisklet.recordTicks = () => tick;
  setButtons(false);
}

function concat(parts) {
  if (!parts) return null;
  const out = new Uint8Array(parts.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of parts) { out.set(a, at); at += a.length; }
  return out;
}
