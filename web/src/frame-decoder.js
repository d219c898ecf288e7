// SPDX-License-Identifier: GPL-3.0-or-later
// WebCodecs decoding for the conversion: packets in, frames handed on in
// order to take (an async function), a few packets ahead of it. A packet
// that the decoder refuses closes the decoder: a new one starts at the next
// keyframe, and the packets skipped are counted. The packets before the
// first keyframe cannot be decoded either, but they are no damage: a video
// cut out of a longer one starts so.
const QUEUE = 8;  // packets sent ahead of the frames taken

export class FrameDecoder {
  constructor(config, take) {
    Object.assign(this, { config, take, frames: [], wake: null, failures: 0, lastError: '', needKey: true, keySeen: false, restart: false });
    this.decoder = this.makeDecoder();
  }

  makeDecoder() {
    const d = new VideoDecoder({
      output: (frame) => { this.frames.push(frame); this.wakeUp(); },
      error: (err) => { this.lastError = err.message || String(err); this.wakeUp(); },
    });
    d.ondequeue = () => this.wakeUp();
    d.configure(this.config);
    return d;
  }

  // Whatever the decoder does next (a frame out, a packet taken, an error)
  // wakes the loop that feeds it.
  wakeUp() { const w = this.wake; this.wake = null; w?.(); }
  nextEvent() { return new Promise((ok) => { this.wake = ok; }); }
  async drain() { while (this.frames.length) await this.take(this.frames.shift()); }

  // After a part of the file was skipped, decoding goes on at a keyframe,
  // once what the decoder holds from before the gap is decoded: a damaged
  // packet there fails the old decoder, not the keyframe.
  awaitKeyframe() { this.needKey = true; this.restart = true; }

  // Decodes packet at us microseconds; returns once the frames out so far
  // are taken and the decoder has room for more.
  async decode(packet, us, done) {
    if (this.decoder.state === 'closed') {
      this.failures++;
      this.decoder = this.makeDecoder();
      this.needKey = true;
    }
    if (this.needKey && packet.type !== 'key') {
      if (this.keySeen) this.failures++;
      return;
    }
    this.keySeen = true;
    if (this.restart) {
      this.restart = false;
      await this.flush(done);
      if (this.decoder.state === 'closed') this.decoder = this.makeDecoder();
    }
    this.needKey = false;
    try {
      this.decoder.decode(new EncodedVideoChunk({
        type: packet.type, data: packet.data, duration: packet.duration * 1e6, timestamp: us,
      }));
    } catch (err) {
      this.lastError = err.message || String(err);
      this.failures++;
      return;
    }
    await this.drain();
    while (this.decoder.decodeQueueSize > QUEUE && this.decoder.state === 'configured' && !done()) {
      await this.nextEvent();
      await this.drain();
    }
  }

  // The frames still inside the decoder, until done() says none is wanted.
  // A flush cut short because the movie is done is no damage.
  async flush(done) {
    if (this.decoder.state === 'closed') {
      if (!done()) this.failures++;
      return;
    }
    let flushed = false;
    const flushing = this.decoder.flush().then(() => { flushed = true; }, (err) => {
      if (!done()) { this.lastError = err.message || String(err); this.failures++; }
      flushed = true;
    }).then(() => this.wakeUp());
    while (!flushed && !done()) {
      await Promise.race([this.nextEvent(), flushing]);
      await this.drain();
    }
    await this.drain();
  }

  close() {
    if (this.decoder.state !== 'closed') this.decoder.close();
    for (const frame of this.frames.splice(0)) frame.close();
  }
}
