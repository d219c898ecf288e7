// Converts a video file in the background: mediabunny reads the file in
// pieces and hands out its packets, WebCodecs decodes them, and the encoder
// makes the movie. Tick k stands at start + k x 63 ms of the video's time and
// shows the last frame started by then (the first frame for ticks before
// it), as brisklet-convert does; the movie ends once the last frame has been
// shown for its duration, or once the ticks reach start + duration.
import { ALL_FORMATS, BlobSource, EncodedPacketSink, Input } from './vendor/mediabunny.js';
import { loadEngine, previewImage, TICK_MS } from './engine.js';
import { isDisposable, nalLengthSize } from './h264.js';

const TICK_US = TICK_MS * 1000;
const PREVIEW_EVERY_MS = 63;  // the preview and progress reach the page at most this often
const DECODE_QUEUE = 8;       // packets sent ahead of the decoder's output
const CACHE_BYTES = 16 << 20; // of the file held at once

let enginePromise = null;
let job = null;  // the conversion under way

self.onmessage = (e) => {
  const msg = e.data;
  if (msg.type === 'start') {
    job = { controls: [], stopped: false };
    convert(msg, job).catch((err) => self.postMessage({ type: 'failed', message: String(err.message || err) }));
  } else if (job && msg.type === 'control') {
    job.controls.push(msg);
  } else if (job && msg.type === 'stop') {
    job.stopped = true;
  }
};

class Refusal extends Error {}

// "0:00.88", "12:05.40", "1:02:03.00": a time in the video, to the hundredth, as brisklet-convert writes it.
function videoTime(us) {
  const hundredths = Math.floor(Math.max(us, 0) / 10000);
  const seconds = Math.floor(hundredths / 100), two = (n) => String(n).padStart(2, '0');
  const rest = `${two(seconds % 60)}.${two(hundredths % 100)}`;
  return seconds >= 3600 ? `${Math.floor(seconds / 3600)}:${two(Math.floor(seconds / 60) % 60)}:${rest}`
    : `${Math.floor(seconds / 60)}:${rest}`;
}

function ceilDiv(a, b) { return a <= 0 ? 0 : Math.ceil(a / b); }

// The ticks of a video of lengthUs (-1 unknown), as brisklet-convert counts them.
function expectedTicks(startUs, durationUs, lengthUs) {
  let span = -1;
  if (lengthUs >= 0) span = Math.max(lengthUs - startUs, 1);
  if (durationUs >= 0 && (span < 0 || durationUs < span)) span = durationUs;
  return span < 0 ? -1 : ceilDiv(span, TICK_US);
}

async function openVideo(file) {
  const input = new Input({ source: new BlobSource(file, { maxCacheSize: CACHE_BYTES }), formats: ALL_FORMATS });
  const notVideo = `${file.name} is not a video file this page can read (it reads MP4, MOV, WebM, Matroska and MPEG-TS)`;
  try {
    await input.getFormat();
  } catch {
    throw new Refusal(notVideo);
  }
  let track;
  try {
    track = await input.getPrimaryVideoTrack();
  } catch (err) {
    throw new Refusal(`${file.name} cannot be read: ${err.message || err}`);
  }
  if (!track) throw new Refusal(`${file.name} holds no video stream`);
  const codec = await track.getCodec();
  const config = await track.getDecoderConfig();
  if (!codec || !config) {
    throw new Refusal(`${file.name}: its video is in a codec this page does not know`);
  }
  let supported = false;
  try {
    supported = (await VideoDecoder.isConfigSupported(config)).supported;
  } catch { supported = false; }
  if (!supported) {
    throw new Refusal(`${file.name}: this browser cannot decode its video, which is ${codec.toUpperCase()} (${config.codec})`);
  }
  // The page turns the picture itself, as brisklet-convert does.
  delete config.rotation;
  return { input, track, config, codec };
}

// A VideoFrame scaled into the grab as brisklet-convert fits it: its planes
// averaged by the module where the frame has 8-bit planes, else drawn by the
// browser (whose scaling differs a little).
class Fitter {
  constructor(engine, params, fit, quarterTurns) {
    Object.assign(this, { engine, params, fit, quarterTurns, key: '' });
  }
  planFor(frame) {
    const planes = ['I420', 'I420A', 'I422', 'I444', 'NV12'].includes(frame.format);
    const w = planes ? frame.visibleRect.width : frame.displayWidth;
    const h = planes ? frame.visibleRect.height : frame.displayHeight;
    const key = `${planes} ${w}x${h} ${frame.displayWidth}x${frame.displayHeight}`;
    if (key === this.key) return;
    this.key = key;
    // Planes keep the decoded pixels, whose shape the display size gives.
    const shape = { width: w, height: h, quarterTurns: this.quarterTurns, aspectNum: 1, aspectDen: 1 };
    if (planes) {
      const g = gcd(frame.displayWidth * h, frame.displayHeight * w);
      shape.aspectNum = frame.displayWidth * h / g;
      shape.aspectDen = frame.displayHeight * w / g;
    }
    this.plan = this.engine.planFit(shape, this.params, this.fit);
    this.canvas = null;
  }
  async place(frame) {
    this.planFor(frame);
    if (await this.engine.placeFrame(frame, this.quarterTurns, this.params)) return;
    const { source: s, scaledWidth: sw, scaledHeight: sh } = this.plan;
    if (!this.canvas) {
      this.canvas = new OffscreenCanvas(Math.max(sw, 1), Math.max(sh, 1));
      this.ctx = this.canvas.getContext('2d', { willReadFrequently: true, alpha: false });
      this.ctx.imageSmoothingEnabled = true;
      this.ctx.imageSmoothingQuality = 'high';
    }
    this.ctx.drawImage(frame, s.left, s.top, s.width, s.height, 0, 0, sw, sh);
    this.engine.placeRgba(this.ctx.getImageData(0, 0, sw, sh).data, this.quarterTurns, this.params);
  }
}

function gcd(a, b) { return b ? gcd(b, a % b) : Math.max(a, 1); }

async function convert(msg, job) {
  const { file, settings, testMode, testPacketDelayMs } = msg;
  const engine = await (enginePromise ??= loadEngine());
  if (typeof VideoDecoder === 'undefined') throw new Refusal('This browser has no WebCodecs video decoder (VideoDecoder), which converting needs');
  const video = await openVideo(file);
  const p = settings;
  const startUs = Math.round(p.startSeconds * 1e6);
  const durationUs = p.durationSeconds >= 0 ? Math.round(p.durationSeconds * 1e6) : -1;
  const origin = await video.track.getFirstTimestamp();  // seconds: the stream's start
  // The length the file states (as FFmpeg reads it, for the progress and for
  // a file cut short), else the one its packets make.
  let lengthUs = -1;
  try {
    const stated = await video.input.getDurationFromMetadata().catch(() => null);
    lengthUs = Math.round(((stated ?? await video.input.computeDuration()) - origin) * 1e6);
  } catch { /* unknown */ }
  const expected = expectedTicks(startUs, durationUs, lengthUs);
  const rotation = await video.track.getRotation();  // clockwise
  const fitter = new Fitter(engine, p, p.fit, engine.quarterTurns(-rotation));

  const fed = testMode ? [] : null;    // the grabs the ticks were given, for the tests
  const picked = testMode ? [] : null; // the times of the frames they showed
  const events = [];                   // the bar moves and Stop, as an events file says them
  let tick = 0, decodeFailures = 0, lastError = '';
  let shown = null, placed = null, interval = 0, finished = null;
  const begunAt = performance.now();
  let lastReport = 0;

  const inMovie = (k) => durationUs < 0 || k * TICK_US < durationUs;
  const tickTime = (k) => startUs + k * TICK_US;
  const frameUs = (f) => f.timestamp;  // VideoFrame timestamps are microseconds
  const atOrBefore = (us, t) => us <= t;
  // Whether some tick falls in [fromUs, toUs).
  const anyTickWithin = (fromUs, toUs) => {
    const k = ceilDiv(fromUs - startUs, TICK_US);
    return inMovie(k) && tickTime(k) < toUs;
  };
  // H.264 pictures that nothing refers to and no tick shows are not decoded.
  const lengthSize = video.codec === 'avc' ? nalLengthSize(video.config.description) : -1;
  const unshown = (packet, us) => lengthSize >= 0 && shown !== null && packet.type === 'delta' &&
    packet.duration > 0 && !anyTickWithin(us, us + packet.duration * 1e6) && isDisposable(packet.data, lengthSize);
  let leftOut = 0;

  const applyControls = () => {
    for (const c of job.controls.splice(0)) {
      if (c.name === 'bright') engine.bright(c.value), events.push(`${tick} bright ${c.value}`);
      if (c.name === 'contr') engine.contr(c.value), events.push(`${tick} contr ${c.value}`);
      if (c.name === 'cth') engine.cth(c.value), events.push(`${tick} cth ${c.value}`);
    }
  };

  const report = (force) => {
    const now = performance.now();
    if (!force && now - lastReport < PREVIEW_EVERY_MS) return;
    lastReport = now;
    const elapsed = (now - begunAt) / 1000;
    self.postMessage({
      type: 'progress', ticks: tick, expected, elapsed,
      status: engine.status(), frames: engine.frames(), bytes: engine.bytes(),
      outgrows: engine.outgrowsMemoryCard(), preview: previewImage(engine, p),
    });
  };

  const finish = (reason) => { if (!finished) finished = reason; };

  // One tick on the grab that the shown frame makes.
  const runTick = async (again) => {
    if (!again) {
      if (job.stopped) { events.push(`${tick} stop`); finish('stopped'); return; }
      applyControls();
      // The grab is left as it is between ticks: a frame shown again is not placed again.
      if (placed !== shown.frame) await fitter.place(shown.frame);
      placed = shown.frame;
    }
    if (fed) { fed.push(engine.grab(p).slice()); picked.push(shown.us); }
    const status = engine.tick();
    if (status === 1) { finish('write'); return; }
    if (status === 2) { finish('full'); return; }
    tick++;
    report(false);
  };

  // Ticks up to the time of the frame that comes next (nextUs), or to the
  // end of the last frame.
  const ticksBefore = async (nextUs) => {
    while (!finished && inMovie(tick) && !atOrBefore(nextUs, tickTime(tick))) await runTick(false);
    if (!finished && !inMovie(tick)) finish('end');
  };

  const takeFrame = async (frame) => {
    if (finished) { frame.close(); return; }
    const us = frameUs(frame);
    if (shown) {
      await ticksBefore(us);
      interval = us - shown.us;
      shown.frame.close();
    }
    shown = { frame, us, duration: frame.duration || 0 };
  };

  // The decoder's frames wait here, in order, until the ticks take them;
  // whatever the decoder does next (a frame out, a packet taken, an error)
  // wakes the loop that feeds it.
  const frames = [];
  let wake = null;
  const wakeUp = () => { const w = wake; wake = null; w?.(); };
  const nextEvent = () => new Promise((ok) => { wake = ok; });
  const drain = async () => { while (frames.length) await takeFrame(frames.shift()); };

  engine.begin({ ...p, paused: false });
  const makeDecoder = () => {
    const d = new VideoDecoder({
      output: (frame) => { frames.push(frame); wakeUp(); },
      error: (err) => { lastError = err.message || String(err); wakeUp(); },
    });
    d.ondequeue = wakeUp;
    d.configure(video.config);
    return d;
  };
  let decoder = makeDecoder();
  const sink = new EncodedPacketSink(video.track);
  // Far into the video, decoding starts at the last keyframe before the start.
  let first;
  if (startUs > 500000) first = await sink.getKeyPacket(origin + startUs / 1e6, { verifyKeyPackets: true });
  first ??= await sink.getFirstPacket();
  let needKey = false;
  // One packet to the decoder, and the frames it has made on to the ticks.
  const feed = async (packet) => {
    // A test slows the reading down, to move the bars and press Stop during it.
    if (testPacketDelayMs) await new Promise((ok) => setTimeout(ok, testPacketDelayMs));
    if (decoder.state === 'closed') {
      // A packet the decoder refused closes it: start again at the next keyframe.
      decodeFailures++;
      decoder = makeDecoder();
      needKey = true;
    }
    if (needKey && packet.type !== 'key') { decodeFailures++; return; }
    needKey = false;
    // Whole microseconds (a chunk's time is an integer): times that the
    // file gives in seconds come back to the microsecond they were.
    const us = Math.round((packet.timestamp - origin) * 1e6);
    if (unshown(packet, us)) { leftOut++; return; }
    const chunk = new EncodedVideoChunk({
      type: packet.type, data: packet.data, duration: packet.duration * 1e6, timestamp: us,
    });
    try {
      decoder.decode(chunk);
    } catch (err) {
      lastError = err.message || String(err);
      decodeFailures++;
      return;
    }
    await drain();
    while (decoder.decodeQueueSize > DECODE_QUEUE && decoder.state === 'configured' && !finished) {
      await nextEvent();
      await drain();
    }
  };

  // A part of the file that cannot be read (the demuxer lost its way) is
  // skipped: reading goes on at the next keyframe after the last packet read,
  // looked for up to a minute further on.
  let from = first, lastRead = -Infinity, unreadable = 0, readError = '';
  for (;;) {
    try {
      for await (const packet of sink.packets(from ?? undefined)) {
        if (finished || job.stopped) break;
        lastRead = Math.max(lastRead, packet.timestamp);
        await feed(packet);
      }
      break;
    } catch (err) {
      unreadable++;
      readError = err.message || String(err);
      from = null;
      for (let ahead = 0.5; ahead <= 64 && !from; ahead *= 2) {
        const key = await sink.getKeyPacket(lastRead + ahead).catch(() => null);
        if (key && key.timestamp > lastRead) from = key;
      }
      if (!from) break;
      needKey = true;
    }
  }
  if (decoder.state === 'configured' && !finished && !job.stopped) {
    let flushed = false;
    // A flush cut short because the movie is done (its duration reached) is no damage.
    const flushing = decoder.flush().then(() => { flushed = true; }, (err) => {
      if (!finished) { lastError = err.message || String(err); decodeFailures++; }
      flushed = true;
    }).then(wakeUp);
    while (!flushed && !finished) {
      await Promise.race([nextEvent(), flushing]);
      await drain();
    }
    await drain();
  } else if (decoder.state === 'closed' && !finished) {
    decodeFailures++;
  }
  if (!finished && job.stopped) { events.push(`${tick} stop`); finish('stopped'); }
  if (!finished && shown) {
    // The last frame is shown for its duration, else the gap before it, else a tick.
    const duration = shown.duration > 0 ? shown.duration : interval > 0 ? interval : TICK_US;
    await ticksBefore(shown.us + duration);
    finish('end');
  }
  if (decoder.state !== 'closed') decoder.close();
  for (const frame of frames.splice(0)) frame.close();

  let problem = '';
  if (tick === 0 && finished !== 'stopped') {
    try { engine.end(); } catch { /* no whole record */ }
    if (!shown) {
      throw new Refusal(lastError ? `${file.name}: cannot decode any picture: ${lastError}` : `${file.name} holds no picture`);
    }
    const end = shown.us + (shown.duration > 0 ? shown.duration : interval > 0 ? interval : TICK_US);
    throw new Refusal(`${file.name}: the start, ${(startUs / 1e6).toFixed(3)} s, lies past the end of the video ` +
      `(${(Math.floor(end / 1000) / 1000).toFixed(3)} s)`);
  }
  // A video's movie ends on a whole record: its last picture once more.
  if (finished !== 'stopped' && finished !== 'write' && finished !== 'full' && engine.pendingBytes() > 0) {
    await runTick(true);
  }
  if (shown) shown.frame.close();
  if (unreadable > 0) {
    problem = `${unreadable} damaged part${unreadable === 1 ? '' : 's'} of the file could not be read ` +
      `and ${unreadable === 1 ? 'was' : 'were'} skipped (${readError})`;
  }
  if (decodeFailures > 0) {
    problem = (problem ? `${problem}; ` : '') + `skipped ${decodeFailures} damaged packet${decodeFailures === 1 ? '' : 's'}`;
  }
  // A video cut short (a download broken off) ends before the length its
  // file states, by more than the second of slack a stated length has.
  const endedAt = tickTime(tick);
  if (finished === 'end' && inMovie(tick) && lengthUs >= 0 && endedAt + 1e6 <= lengthUs) {
    problem = (problem ? `${problem}; ` : '') + `the video ends at ${videoTime(endedAt)}, before the ` +
      `${(lengthUs / 1e6).toFixed(1)} s its file states: the file may be cut short`;
  }
  if (finished === 'full') problem = 'Movie is full: it keeps every record before that';
  if (finished === 'write') problem = 'Cannot write the movie: it keeps the records before the failure';
  report(true);
  const status = engine.status();
  const movie = engine.end();
  self.postMessage({
    type: 'done', movie, status: engine.status() || status, problem, stopped: finished === 'stopped',
    ticks: tick, elapsed: (performance.now() - begunAt) / 1000, leftOut,
    test: testMode ? { fed: concat(fed), picked, events: events.join('\n') } : null,
  }, [movie.buffer]);
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of parts) { out.set(a, at); at += a.length; }
  return out;
}
