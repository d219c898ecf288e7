// SPDX-License-Identifier: GPL-3.0-or-later
// A video file as the conversion reads it: mediabunny finds its video
// stream and hands out its packets, a piece of the file at a time.
import { ALL_FORMATS, BlobSource, EncodedPacketSink, Input, MPEG_TS } from './vendor/mediabunny.js';
import { findDamage, findSyncPoint, packetLayout, PieceReader } from './ts-sync.js';

const CACHE_BYTES = 16 << 20;  // of the file held at once

// A file the page cannot convert, with the reason in words.
export class Refusal extends Error {}

// The browser reads a picked file no more once it was changed, moved or
// removed on disk (NotReadableError), which the demuxer cannot tell from
// damage or the file's end: a read of its first byte can.
async function checkReadable(file) {
  const readable = await file.slice(0, 1).arrayBuffer().then(() => true, () => false);
  if (!readable) {
    throw new Refusal(`${file.name} cannot be read any more: it was changed, moved or removed while it was ` +
      'converted. No movie was made.');
  }
}

// The video stream of file, its decoder's settings, and what the ticks need
// to know of it: its start (origin, seconds), the length its file states
// (microseconds after the origin, -1 unknown), its rotation, and for an
// MPEG-TS file where its packets lie.
export async function openVideo(file) {
  const input = new Input({ source: new BlobSource(file, { maxCacheSize: CACHE_BYTES }), formats: ALL_FORMATS });
  let format;
  try {
    format = await input.getFormat();
  } catch {
    await checkReadable(file);
    throw new Refusal(`${file.name} is not a video file this page can read (it reads MP4, MOV, WebM, Matroska and MPEG-TS)`);
  }
  let track;
  try {
    track = await input.getPrimaryVideoTrack();
  } catch (err) {
    await checkReadable(file);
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
  const tsLayout = format === MPEG_TS ? packetLayout(new Uint8Array(await file.slice(0, 400).arrayBuffer())) : null;
  return { file, input, track, config, codec, origin, lengthUs, counterclockwise: -clockwise, tsLayout };
}

// Hands each packet from the keyframe before startUs (from the first packet
// near the beginning) to see(packet, resumed), until see returns false. A
// part of the file that cannot be read (the demuxer lost its way) is skipped,
// and resumed is true for the first packet after it: an MPEG-TS file is read
// on from its next sync point (ts-sync.js), another file from the next
// keyframe after the last packet read, looked for up to a minute further on.
// Gives the parts skipped and the demuxer's reason, with how much of the file
// and of the video's time they took.
export async function readPackets(video, startUs, see) {
  let part = { input: video.input, start: 0 }, sink = new EncodedPacketSink(video.track);
  let from = startUs > 500000 ? await keyAtOrBefore(sink, video.origin + startUs / 1e6) : null;
  let last = null, lastRead = -Infinity, resumed = false;
  const skipped = { parts: 0, bytes: 0, seconds: 0, message: '' };
  const outcome = () => ({ unreadable: skipped.parts, reason: skipped.parts ? reasonFor(skipped) : '' });
  const fail = (err) => { skipped.parts++; skipped.message = err.message || String(err); };
  // The packets ran out: where that is well before the length the file
  // states, the file may have been changed on disk while it was read.
  const ranOut = async () => {
    const readUs = (lastRead - video.origin) * 1e6;
    if (video.lengthUs >= 0 && readUs + 1e6 < video.lengthUs) await checkReadable(video.file);
    return outcome();
  };
  try {
    from ??= await sink.getFirstPacket({ verifyKeyPackets: true });
  } catch (err) {
    await checkReadable(video.file);
    fail(err);
    return outcome();
  }
  for (;;) {
    let handed = false;
    const hand = (packet) => {
      if (resumed) skipped.seconds += Math.max(0, packet.timestamp - lastRead);
      last = packet;
      lastRead = Math.max(lastRead, packet.timestamp);
      handed = true;
      const first = resumed;
      resumed = false;
      return see(packet, first);
    };
    try {
      // A keyframe as the stream says it is, not as its container claims.
      for await (const packet of sink.packets(from ?? undefined, undefined, { verifyKeyPackets: true })) {
        if (!(await hand(packet))) return outcome();
      }
      return await ranOut();
    } catch (err) {
      await checkReadable(video.file);
      fail(err);
      const roundFrom = handed ? null : from;
      from = null;
      if (video.tsLayout) {
        resumed = false;
        const after = await readOnAfterDamage(video, part, last);
        // The packets up to the damage that the demuxer had read but not yet handed out.
        for await (const packet of after ? packetsUpToDamage(video, part, after.damage, last) : []) {
          if (!(await hand(packet))) return outcome();
        }
        if (part.input !== video.input) part.input.dispose();
        if (after?.next) {
          ({ part, sink, from } = after.next);
          skipped.bytes += after.skippedBytes;
        }
      } else {
        // The demuxer reads ahead of the packets it hands out and drops them
        // where it meets the damage: they are read again one at a time.
        const next = (packet) => sink.getNextPacket(packet, { verifyKeyPackets: true }).catch(() => null);
        for (let packet = roundFrom ?? (last && await next(last)); packet; packet = await next(packet)) {
          if (!(await hand(packet))) return outcome();
        }
        from = await keyAfter(sink, lastRead);
      }
      if (!from) return await ranOut();
      resumed = true;
    }
  }
}

// The keyframe at or before time (seconds), or null before the first one; a
// keyframe further back where the demuxer cannot read the part around time.
async function keyAtOrBefore(sink, time) {
  for (let back = 0; back <= 64; back = back ? back * 2 : 1) {
    try {
      return await sink.getKeyPacket(time - back, { verifyKeyPackets: true });
    } catch { /* damaged there: look further back */ }
  }
  return null;
}

// The first keyframe after time (seconds) that the demuxer can read, looked
// for up to a minute further on; null for none.
async function keyAfter(sink, time) {
  for (let ahead = 0.5; ahead <= 64; ahead *= 2) {
    const key = await sink.getKeyPacket(time + ahead).catch(() => null);
    if (key && key.timestamp > time) return key;
  }
  return null;
}

// How much the parts skipped took, where it is known, and the demuxer's words.
function reasonFor(skipped) {
  const size = skipped.bytes < 1024 ? `${skipped.bytes} bytes` : `${Math.round(skipped.bytes / 1024)} kbytes`;
  const much = [skipped.bytes > 0 && `${size} of the file`, skipped.seconds > 0 && `${skipped.seconds.toFixed(2)} s of the video`];
  return [much.filter(Boolean).join(', '), skipped.message].filter(Boolean).join(': ');
}

// Parts of an MPEG-TS file read on after damage that may each be damaged
// again before the demuxer finds its tables: a bound on the tries.
const MOST_TRIES = 64;

// Where the damage lies that the demuxer met in part of an MPEG-TS file
// (after the last packet it handed out, whose sequence number is its place in
// the part), and the part from the first sync point after it that a demuxer
// reads, with that demuxer's sink and first packet (null for none), and the
// bytes skipped; null when no damage is found.
async function readOnAfterDamage(video, part, last) {
  const layout = video.tsLayout, reader = new PieceReader(video.file);
  const place = Number.isFinite(last?.sequenceNumber) ? Math.max(0, last.sequenceNumber) : 0;
  const damage = await findDamage(reader, layout, part.start, part.start + place);
  if (damage < 0) return null;
  // The packet before the one that breaks the grid is damaged too.
  let searchFrom = Math.max(part.start, damage - layout.stride + 1);
  for (let tries = 0; tries < MOST_TRIES; tries++) {
    const resume = await findSyncPoint(reader, layout, searchFrom);
    if (resume < 0) break;
    const input = new Input({
      source: new BlobSource(video.file.slice(resume), { maxCacheSize: CACHE_BYTES }), formats: [MPEG_TS],
    });
    try {
      const track = await input.getPrimaryVideoTrack();
      const sink = track && new EncodedPacketSink(track);
      const from = sink && await sink.getFirstPacket();
      // Skipped: the damaged packet before the one that breaks the grid, and on to the sync point.
      const skippedBytes = resume - (damage - layout.stride);
      if (from) return { damage, next: { part: { input, start: resume }, sink, from }, skippedBytes };
    } catch { /* damaged again before its tables came: look on */ }
    input.dispose();
    const again = await findDamage(reader, layout, resume, resume);
    if (again < 0) break;
    searchFrom = again - layout.stride + 1;
  }
  return { damage, next: null, skippedBytes: 0 };
}

// The packets of part after last up to the damage: a demuxer over the part
// up to the damage reads them again, from the keyframe before last on.
async function* packetsUpToDamage(video, part, damage, last) {
  const input = new Input({
    source: new BlobSource(video.file.slice(part.start, damage), { maxCacheSize: CACHE_BYTES }), formats: [MPEG_TS],
  });
  try {
    const track = await input.getPrimaryVideoTrack();
    if (!track) return;
    const sink = new EncodedPacketSink(track);
    const from = last ? await sink.getKeyPacket(last.timestamp) : null;
    for await (const packet of sink.packets(from ?? undefined)) {
      if (!last || packet.sequenceNumber > last.sequenceNumber) yield packet;
    }
  } catch { /* what lies before the damage cannot be read again */ } finally {
    input.dispose();
  }
}
