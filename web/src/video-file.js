// SPDX-License-Identifier: GPL-3.0-or-later
// A video file as the conversion reads it: mediabunny finds its video
// stream and hands out its packets, a piece of the file at a time.
import { ALL_FORMATS, BlobSource, EncodedPacketSink, Input } from './vendor/mediabunny.js';

const CACHE_BYTES = 16 << 20;  // of the file held at once

// A file the page cannot convert, with the reason in words.
export class Refusal extends Error {}

// The video stream of file, its decoder's settings, and what the ticks need
// to know of it: its start (origin, seconds), the length its file states
// (microseconds after the origin, -1 unknown) and its rotation.
export async function openVideo(file) {
  const input = new Input({ source: new BlobSource(file, { maxCacheSize: CACHE_BYTES }), formats: ALL_FORMATS });
  try {
    await input.getFormat();
  } catch {
    throw new Refusal(`${file.name} is not a video file this page can read (it reads MP4, MOV, WebM, Matroska and MPEG-TS)`);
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
  if (!codec || !config) throw new Refusal(`${file.name}: its video is in a codec this page does not know`);
  const supported = await VideoDecoder.isConfigSupported(config).then((r) => r.supported, () => false);
  if (!supported) {
    throw new Refusal(`${file.name}: this browser cannot decode its video, which is ${codec.toUpperCase()} (${config.codec})`);
  }
  // The page turns the picture itself, as brisklet-convert does.
  delete config.rotation;
  const origin = await track.getFirstTimestamp();
  // The length the file states, as FFmpeg reads it, else the one its packets make.
  let lengthUs = -1;
  try {
    const stated = await input.getDurationFromMetadata().catch(() => null);
    lengthUs = Math.round(((stated ?? (await input.computeDuration())) - origin) * 1e6);
  } catch { /* unknown */ }
  const clockwise = await track.getRotation();
  return { input, track, config, codec, origin, lengthUs, counterclockwise: -clockwise };
}

// Hands each packet from the keyframe before startUs (from the first packet
// near the beginning) to see, until see returns false. A part of the file
// that cannot be read (the demuxer lost its way) is skipped: reading goes on
// at the next keyframe after the last packet read, looked for up to a minute
// further on. Gives the parts skipped and the demuxer's reason.
export async function readPackets(video, startUs, see) {
  const sink = new EncodedPacketSink(video.track);
  let from = null;
  if (startUs > 500000) from = await sink.getKeyPacket(video.origin + startUs / 1e6, { verifyKeyPackets: true });
  from ??= await sink.getFirstPacket();
  let lastRead = -Infinity, unreadable = 0, reason = '', resumed = false;
  for (;;) {
    try {
      for await (const packet of sink.packets(from ?? undefined)) {
        lastRead = Math.max(lastRead, packet.timestamp);
        if (!(await see(packet, resumed))) return { unreadable, reason };
        resumed = false;
      }
      return { unreadable, reason };
    } catch (err) {
      unreadable++;
      reason = err.message || String(err);
      from = null;
      for (let ahead = 0.5; ahead <= 64 && !from; ahead *= 2) {
        const key = await sink.getKeyPacket(lastRead + ahead).catch(() => null);
        if (key && key.timestamp > lastRead) from = key;
      }
      if (!from) return { unreadable, reason };
      resumed = true;
    }
  }
}
