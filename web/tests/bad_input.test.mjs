// SPDX-License-Identifier: GPL-3.0-or-later
// What the page says of input it cannot use, and that it offers no movie
// then: a file that is no video, empty, sound alone or without frames, a
// codec the browser cannot decode, a damaged video (skipped and counted, the
// rest kept), an MPEG-TS file with a hole (read on after it), a file changed
// while it is converted, movie properties the page does not offer, a capture
// refused, and a browser without WebCodecs or WebAssembly.
import assert from 'node:assert/strict';
import { copyFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  build, convertInPage, convertTool, openPage, pageBytes, run, servePage, startBrowser, tempDir,
} from './harness.mjs';

const videos = join(build, 'web-test-videos');
const badVideos = join(build, 'web-test-videos/bad');
const tickNumbers = join(build, 'tests/web/web_tick_numbers');
let server, chromium;
before(async () => {
  run(join(import.meta.dirname, 'make_videos.sh'), [join(build, 'tests/convert/make_test_frames'), videos]);
  run(join(import.meta.dirname, 'make_bad_videos.sh'), [join(build, 'tests/convert/make_test_frames'), badVideos]);
  server = await servePage();
  chromium = await startBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

const refusals = [
  { file: 'text.mp4', message: /^text\.mp4 is not a video file this page can read/ },
  { file: 'hevc.mp4', message: /^hevc\.mp4: this browser cannot decode its video, which is HEVC \(hvc1\./ },
  { file: 'bad/empty.mp4', message: /^empty\.mp4 is not a video file this page can read/ },
  { file: 'bad/sound.m4a', message: /^sound\.m4a holds no video stream$/ },
  { file: 'bad/frameless.mkv', message: /^frameless\.mkv holds no picture$/ },
  { file: 'n25.mp4', start: '30', message: /^n25\.mp4: the start, 30\.000 s, lies past the end of the video \(4\.000 s\)$/ },
];
for (const r of refusals) {
  test(`${r.file}${r.start ? ` from ${r.start} s` : ''} is refused with a message and no movie`, async () => {
    const tab = await openPage(chromium.browser, server.url);
    const result = await convertInPage(tab, join(videos, r.file), { start: r.start });
    assert.match(result.failed ?? '', r.message);
    assert.match(result.message, r.message);
    assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), true);
    await tab.close();
  });
}

test('a damaged video is converted with what can be decoded, and says how much was skipped', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const result = await convertInPage(tab, join(videos, 'damaged.webm'));
  assert.equal(result.failed, undefined);
  assert.match(result.problem, /^skipped \d+ damaged packets?$/);
  assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), false);
  await tab.close();
});

// Damage in the middle of a file: the page keeps the frames that
// brisklet-convert keeps, side by side in several workers (runs of ticks cut
// at the keyframes), in one worker alone, and from a start inside or before
// the damage. Where FFmpeg skips a part it holds the last frame before it, as
// the page does: every tick shows the same frame. Where FFmpeg shows damaged
// pictures as far as they decode, the page holds the last whole one: outside
// the damage the ticks where brisklet-convert shows the frame due show it in
// the page; inside it (from..to s), one frame: the last before it (WebCodecs
// drops the pictures still inside the decoder when a packet fails it, so
// that one comes a few frames earlier in the page), or where the movie
// starts inside it, the first after it.
const damages = [
  // The demuxer cannot read the cluster from 5 s to 6 s, and says so; FFmpeg reads on silently.
  { file: 'laced.webm', every: true, problem: /^1 damaged part of the file could not be read and was skipped \(1\.04 s of the video: Invalid EBML lacing: .+\)$/ },
  { file: 'laced.webm', every: true, query: '&workers=0', problem: /^1 damaged part of the file could not be read and was skipped \(1\.04 s of the video: .+\)$/ },
  { file: 'laced.webm', every: true, start: '5.2', problem: /^1 damaged part of the file could not be read and was skipped \(1\.04 s of the video: .+\)$/ },
  { file: 'laced.webm', every: true, start: '4.5', query: '&workers=2', problem: /^1 damaged part of the file could not be read and was skipped/ },
  // Nothing is damaged: the packets before the first keyframe wait for it, as in FFmpeg.
  { file: 'late.mp4', every: true, problem: /^$/ },
  { file: 'late.mp4', every: true, query: '&workers=0', problem: /^$/ },
  // The decoder refuses the pictures in the noise, up to the keyframe at 6 s.
  { file: 'noisy.mp4', damage: [4.8, 6], holds: (n) => n >= 4.8 * 25 && n < 5 * 25, query: '&workers=0', problem: /^skipped \d+ damaged packets$/ },
  // Runs of ticks from 2.016 s and 5.04 s: the second begins inside the damage.
  { file: 'noisy.mp4', damage: [4.8, 6], holds: (n) => n >= 4.8 * 25 && n < 5 * 25, query: '&borders=32,80', problem: /^skipped \d+ damaged packets$/ },
  { file: 'noisy.mp4', damage: [4.8, 6], holds: (n) => n === 6 * 25, start: '5.5', problem: /^skipped \d+ damaged packets$/ },
];
for (const d of damages) {
  test(`${d.file}${d.start ? ` from ${d.start} s` : ''}${d.query ? ` with ${d.query.slice(1)}` : ''} keeps what brisklet-convert keeps and says what it skipped`, async () => {
    const tab = await openPage(chromium.browser, server.url, `?test${d.query ?? ''}`);
    const file = join(badVideos, d.file);
    const result = await convertInPage(tab, file, { start: d.start });
    assert.equal(result.failed, undefined, result.failed);
    assert.match(result.problem, d.problem);
    assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), false);
    const dir = tempDir(), pageMovie = join(dir, 'page.mvi'), cliMovie = join(dir, 'cli.mvi');
    writeFileSync(pageMovie, await pageBytes(tab, 'conversion.movie'));
    const cli = run(convertTool, ['-y', ...(d.start ? ['--start', d.start] : []), file, cliMovie]);
    assert.equal(cli.status, 0, cli.err);
    const numbers = (movie) => run(tickNumbers, [movie]).out.trim().split('\n').map(Number);
    const want = numbers(cliMovie), got = numbers(pageMovie);
    assert.equal(got.length, want.length, 'as many ticks');
    if (d.every) {
      assert.deepEqual(got, want);
    } else {
      // The frame due at tick k, 25 frames a second.
      const startUs = Math.round(Number(d.start ?? 0) * 1e6);
      const due = (k) => Math.floor((startUs + k * 63000) / 40000);
      const [from, to] = d.damage.map((s) => s * 25);
      const inside = (k) => due(k) >= from && due(k) < to;
      const onTime = (_, k) => want[k] === due(k) && !inside(k);
      assert.deepEqual(got.filter(onTime), want.filter(onTime));
      assert.ok(want.filter(onTime).length > 0.8 * want.length, `${want}`);
      const held = got.filter((_, k) => inside(k));
      assert.ok(held.length > 0 && held.every((n) => n === held[0] && d.holds(n)), `${held}`);
    }
    await tab.close();
  });
}

test('an MPEG-TS file with a hole is read on after it, on the same timeline, as brisklet-convert reads it', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const p = { width: 96, height: 80, zoom: 2, dither: 'none' };
  const result = await convertInPage(tab, join(videos, 'holed.ts'), p);
  assert.equal(result.failed, undefined);
  // The hole takes the frames from 6.48 s to 7.56 s; decoding goes on at the keyframe after it.
  assert.match(result.problem, /^1 damaged part of the file could not be read and was skipped \(\d+ bytes of the file, 1\.08 s of the video: .+\); skipped \d+ damaged packets$/);
  assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), false);
  const dir = tempDir(), pageMovie = join(dir, 'page.mvi'), cliMovie = join(dir, 'cli.mvi');
  writeFileSync(pageMovie, await pageBytes(tab, 'conversion.movie'));
  const cli = run(convertTool, ['--width', '96', '--height', '80', '--zoom', '50', '--dither', 'none', '-y',
    join(videos, 'holed.ts'), cliMovie]);
  assert.equal(cli.status, 0, cli.err);
  const cliStatus = `${cli.out}\n${cli.err}`.split('\n').find((l) => /^\d+ frames, /.test(l));
  assert.equal(result.status.replace(/, .*/, ''), cliStatus.replace(/, .*/, ''), 'as many frames');
  // Outside the hole, where brisklet-convert shows the damaged pictures as far as they decode,
  // every tick shows the same numbered frame.
  const numbers = (movie) => run(tickNumbers, [movie]).out.trim().split('\n').map(Number);
  const want = numbers(cliMovie), got = numbers(pageMovie);
  assert.equal(got.length, want.length);
  const whole = (n) => n >= 0 && n < 250;
  assert.deepEqual(got.filter((_, k) => whole(want[k])), want.filter(whole));
  assert.ok(want.filter(whole).length > 0.75 * want.length && want.includes(176) && want.at(-1) === 248, `${want}`);
  await tab.close();
});

test('an MPEG-TS file with two holes is read on after each, at the keyframe after it', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const p = { width: 96, height: 80, zoom: 2, dither: 'none' };
  const result = await convertInPage(tab, join(videos, 'holed-twice.ts'), p);
  assert.match(result.problem, /^2 damaged parts of the file could not be read and were skipped \(.+\); skipped \d+ damaged packets$/);
  const dir = tempDir(), pageMovie = join(dir, 'page.mvi');
  writeFileSync(pageMovie, await pageBytes(tab, 'conversion.movie'));
  const cli = run(convertTool, ['-y', join(videos, 'holed-twice.ts'), join(dir, 'cli.mvi')]);
  const cliStatus = `${cli.out}\n${cli.err}`.split('\n').find((l) => /^\d+ frames, /.test(l));
  assert.equal(result.status.replace(/, .*/, ''), cliStatus.replace(/, .*/, ''), 'as many frames');
  // Frames 100 and 225 are the keyframes after the holes; 248 is the last.
  const got = run(tickNumbers, [pageMovie]).out.trim().split('\n').map(Number);
  for (const n of [58, 100, 198, 225, 248]) assert.ok(got.includes(n), `frame ${n} in ${got}`);
  await tab.close();
});

test('a video cut short becomes the movie of what it holds, with brisklet-convert\'s remark', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const result = await convertInPage(tab, join(videos, 'cut.mkv'));
  const cli = run(convertTool, ['-y', join(videos, 'cut.mkv'), join(tempDir(), 'cut.mvi')]);
  assert.equal(cli.status, 0);
  assert.equal(result.problem, cli.err.split('\n').find((l) => l.includes('cut short')).replace('brisklet-convert: ', ''));
  assert.equal(result.status, `${cli.out}\n${cli.err}`.split('\n').find((l) => /^\d+ frames, \d+ kbytes$/.test(l)));
  await tab.close();
});

// A file changed on disk while the page converts it, which the browser
// then refuses to read: a clear message and no movie, whether the demuxer
// meets the refusal as damage or as the file's end.
const changes = [
  // One worker that decodes beside this one: more workers hold the whole file between them.
  { how: 'overwritten', query: '&workers=1', change: (f) => writeFileSync(f, Buffer.alloc(1 << 20, 7)) },
  { how: 'overwritten', query: '&workers=0', change: (f) => writeFileSync(f, Buffer.alloc(1 << 20, 7)) },
  { how: 'cut short', query: '&workers=0', change: (f) => truncateSync(f, 1000) },
];
for (const c of changes) {
  test(`a file ${c.how} while it is converted${c.query ? ` with ${c.query.slice(1)}` : ''} is said so, with no movie`, async () => {
    const file = join(tempDir(), 'changing.mp4');
    copyFileSync(join(badVideos, 'large.mp4'), file);
    const tab = await openPage(chromium.browser, server.url, `?test&delay=10${c.query ?? ''}`);
    const result = await convertInPage(tab, file, {}, async () => {
      await tab.waitForFunction(() => window.brisklet.conversion?.ticks > 20, { polling: 20 });
      c.change(file);
    });
    const says = 'changing.mp4 cannot be read any more: it was changed, moved or removed while it was converted. ' +
      'No movie was made.';
    assert.equal(result.failed, says);
    assert.equal(result.message, says);
    assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), true);
    await tab.close();
  });
}

// Movie properties that the page's lists do not offer, as a script or a form
// changed by hand sets them: refused before anything starts, in
// brisklet-convert's words where it takes the same option (cli).
const badProperties = [
  { id: 'width', value: '41', cli: '--width' },
  { id: 'width', value: '104', cli: '--width' },
  { id: 'width', value: '', cli: '--width' },
  { id: 'height', value: '42', cli: '--height' },
  { id: 'height', value: '84', cli: '--height' },
  { id: 'zoom', value: '3', says: "Zoom must be 100% or 50%, not '3'." },
  { id: 'dither', value: 'dots', says: "Dithering must be none, ordered or floyd-steinberg, not 'dots'." },
  { id: 'fit', value: 'zoom', says: "Fit must be pad, crop or stretch, not 'zoom'." },
];
// The option's message as the page says it: "--width must ..." becomes "Width must ....".
function pageWords(option, value) {
  const cli = run(convertTool, [option, value, '-y', join(videos, 'n25.mp4'), join(tempDir(), 'x.mvi')]);
  assert.notEqual(cli.status, 0);
  const words = cli.err.trim().replace(/^brisklet-convert: --/, '').replace(/ \(see --help\)$/, '');
  return `${words[0].toUpperCase()}${words.slice(1)}.`;
}
// Sets a list to a value it does not offer.
const forceChoice = (tab, id, value) => tab.evaluate((id, value) => {
  const list = document.getElementById(id);
  list.add(new Option(value || '(none)', value));
  list.value = value;
}, id, value);
for (const b of badProperties) {
  test(`a ${b.id} of '${b.value}' is refused up front in brisklet-convert's words, converting and recording`, async () => {
    const says = b.says ?? pageWords(b.cli, b.value);
    const tab = await openPage(chromium.browser, server.url);
    await forceChoice(tab, b.id, b.value);
    const result = await convertInPage(tab, join(videos, 'n25.mp4'));
    assert.equal(result.failed, says);
    assert.equal(result.message, says);
    assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), true);
    assert.equal(await tab.$eval('#convert-start', (e) => e.disabled), false, 'another try can start');
    await tab.click('#tab-record');
    await tab.click('#share');
    await tab.waitForFunction(() => window.brisklet.recording?.failed);
    assert.equal(await tab.$eval('#rec-message', (e) => e.textContent), says);
    await tab.close();
  });
}

test('a refused capture says so and makes no movie', async () => {
  const tab = await chromium.browser.newPage();
  await tab.evaluateOnNewDocument(() => {
    navigator.mediaDevices.getDisplayMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  });
  await tab.goto(`${server.url}?test`);
  await tab.waitForFunction(() => window.brisklet?.ready);
  await tab.click('#tab-record');
  await tab.click('#share');
  await tab.waitForFunction(() => window.brisklet.recording?.failed);
  assert.match(await tab.$eval('#rec-message', (e) => e.textContent), /^The screen was not shared: .* No movie was made\.$/);
  assert.equal(await tab.$eval('#rec-record', (e) => e.disabled), true);
  assert.equal(await tab.$eval('#rec-download', (e) => e.hidden), true);
  await tab.close();
});

const lacking = [
  { what: 'WebCodecs', remove: 'VideoDecoder', where: '#convert-message', says: /^This browser has no WebCodecs video decoder/ },
  { what: 'WebAssembly', remove: 'WebAssembly', where: '#unsupported', says: /^This browser lacks WebAssembly, which this page needs\./ },
];
for (const l of lacking) {
  test(`a browser without ${l.what} is told so`, async () => {
    const tab = await chromium.browser.newPage();
    await tab.evaluateOnNewDocument((name) => { delete window[name]; }, l.remove);
    await tab.goto(`${server.url}?test`);
    await tab.waitForFunction((where) => document.querySelector(where).textContent !== '', {}, l.where);
    assert.match(await tab.$eval(l.where, (e) => e.textContent), l.says);
    await tab.close();
  });
}
