// SPDX-License-Identifier: GPL-3.0-or-later
// The page's conversion against brisklet-convert: the same movie bytes from
// the pixels the page fed the encoder (with the bar moves and Stop it logged
// as an events file), and the same frame at every tick of numbered videos.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  build, convertInPage, convertTool, openPage, pageBytes, run, servePage, startBrowser, tempDir,
} from './harness.mjs';

const videos = join(build, 'web-test-videos');
const tickNumbers = join(build, 'tests/web/web_tick_numbers');
const zoomArg = { 1: '100', 2: '50' };

let server, chromium, dir;
before(async () => {
  dir = tempDir();
  run(join(import.meta.dirname, 'make_videos.sh'), [join(build, 'tests/convert/make_test_frames'), videos]);
  server = await servePage();
  chromium = await startBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

// brisklet-convert --raw of the pixels the page fed, with its settings.
function rawMovie(name, fed, p, events = '') {
  const raw = join(dir, `${name}.raw`), out = join(dir, `${name}-raw.mvi`);
  writeFileSync(raw, fed);
  const args = ['--raw', '--width', String(p.width), '--height', String(p.height), '--zoom', zoomArg[p.zoom],
    '--dither', p.dither, '--compression', String(p.cth ?? 0), '-y', '--quiet'];
  if (p.bright !== undefined) args.push('--brightness', String(p.bright), '--contrast', String(p.contr ?? 512));
  if (events) {
    writeFileSync(join(dir, `${name}.events`), `${events}\n`);
    args.push('--events', join(dir, `${name}.events`));
  }
  const r = run(convertTool, [...args, raw, out]);
  assert.equal(r.status, 0, r.err);
  return readFileSync(out);
}

async function convertCase(name, video, p, during = null, query = '?test') {
  const tab = await openPage(chromium.browser, server.url, query);
  try {
    const result = await convertInPage(tab, join(videos, video), p, during);
    assert.equal(result.failed, undefined, result.failed);
    const movie = await pageBytes(tab, 'conversion.movie');
    const fed = await pageBytes(tab, 'conversion.fed');
    const runs = await tab.evaluate(() => window.brisklet.conversion.timeline?.runs?.length ?? 0);
    assert.deepEqual(tab.problems.filter((e) => !e.includes('404')), []);
    return { ...result, movie, fed, runs };
  } finally {
    await tab.close();
  }
}

describe('the page makes the bytes brisklet-convert --raw makes of the pixels it fed', () => {
  const cases = [];
  for (const dither of ['none', 'ordered', 'floyd-steinberg']) {
    for (const zoom of [1, 2]) cases.push({ dither, zoom });
  }
  for (const { dither, zoom } of cases) {
    test(`${dither} at ${zoomArg[zoom]}%`, async () => {
      const p = { width: 88, height: 64, zoom, dither, cth: 4, fit: 'crop', duration: '2.5' };
      const name = `bytes-${dither}-${zoom}`;
      const r = await convertCase(name, 'n25.mp4', p);
      assert.equal(r.fed.length % (88 * zoom * 64 * zoom * 3), 0);
      assert.ok(r.movie.length > 16);
      assert.ok(rawMovie(name, r.fed, p).equals(r.movie), 'the movies differ');
    });
  }

  test('with the bars moved and Stop pressed during the conversion', async () => {
    const p = { width: 96, height: 80, zoom: 2, dither: 'floyd-steinberg', bright: 600, contr: 450 };
    const waitTicks = (tab, n) => tab.waitForFunction((n) => (window.brisklet.conversion?.ticks ?? 0) >= n,
      { polling: 10, timeout: 60000 }, n);
    const move = (tab, id, value) => tab.evaluate((id, value) => {
      const bar = document.getElementById(id);
      bar.value = String(value);
      bar.dispatchEvent(new Event('input'));
    }, id, value);
    let progress = '';
    const r = await convertCase('bars', 'n30.webm', p, async (tab) => {
      await waitTicks(tab, 8);
      await move(tab, 'bright', 800);
      await waitTicks(tab, 20);
      progress = await tab.$eval('#convert-progress-text', (e) => e.textContent);
      await move(tab, 'contr', 200);
      await move(tab, 'cth', 30);
      await waitTicks(tab, 33);
      await tab.click('#convert-stop');
    }, '?test&delay=25');
    const events = r.events.split('\n');
    assert.ok(events.some((e) => / bright 800$/.test(e)), r.events);
    assert.ok(events.some((e) => / contr 200$/.test(e)), r.events);
    assert.match(events.at(-1), /^\d+ stop$/);
    assert.ok(Number(events.at(-1).split(' ')[0]) < 63, 'stopped before the end');
    // While the workers decode ahead, the progress tells the share done, the speed and the time left.
    assert.match(progress, /^\d+% done, \d+\.\d× real time, \d+:\d\d left\. \d+ frames, \d+ kbytes$/);
    assert.ok(rawMovie('bars', r.fed, p, r.events).equals(r.movie), 'the movies differ');
  });
});

describe('the page shows the frame that brisklet-convert shows at every tick', () => {
  // Numbered videos, made with B-frames; dither none at 50% keeps each number readable in the movie.
  const cases = [
    { video: 'n25.mp4', what: 'H.264 in MP4 at 25 fps' },
    { video: 'n30.webm', what: 'VP9 in WebM at 30 fps' },
    { video: 'n23976.mp4', what: 'H.264 in MP4 at 24000/1001 fps' },
    { video: 'n30.mp4', what: 'H.264 at 30 fps from 1.3 s for 2.5 s', start: '1.3', duration: '2.5' },
    { video: 'n30.webm', what: 'VP9 from 0:02.25', start: '0:02.25' },
    { video: 'n25.ts', what: 'H.264 in MPEG-TS, whose first frame stands at 1.4 s' },
    { video: 'turned.mp4', what: 'H.264 stored turned, set upright by its display matrix' },
    // Runs of ticks picked side by side, cut where a run begins just after the first tick, just before
    // a keyframe, exactly on one (tick 40 on frame 63), just after one, on the last tick, past the end.
    { video: 'n25k7.mp4', what: 'H.264 in runs cut around keyframes', query: 'workers=3&borders=1,11,39,40,41,63,64' },
    // From 1.3 s: tick 19 just before keyframe 63, tick 20 exactly on frame 64; the duration ends after tick 31.
    {
      video: 'n25k7.mp4', what: 'H.264 in runs from 1.3 s for 2 s', start: '1.3', duration: '2',
      query: 'workers=2&borders=4,19,20,31,32',
    },
    { video: 'n30.webm', what: 'VP9 in runs that all decode from its one keyframe', query: 'workers=4&borders=10,20,30,40' },
    // Runs that begin far into the stretch after the one keyframe, after the reference pictures before them:
    // on B-frames that others refer to (tick 17 on frame 26, tick 45 on frame 70), on ones that nothing refers
    // to (tick 30 on frame 47, tick 40 exactly on frame 63, tick 58 on frame 91).
    { video: 'n25b.mp4', what: 'H.264 in runs that begin between keyframes', query: 'workers=4&borders=17,30,40,45,58' },
    // From 1.28 s: tick 7 on frame 43, tick 23 on P-frame 68, tick 40 exactly on frame 95.
    { video: 'n25b.mp4', what: 'H.264 from 1.28 s in runs that begin between keyframes', start: '1.28', query: 'workers=3&borders=7,23,40' },
    // The page cuts the one long stretch in two itself.
    { video: 'n25b.mp4', what: 'H.264 whose one stretch between keyframes the page splits', query: 'workers=4', runs: 2 },
    { video: 'n25k7.mp4', what: 'H.264 from 1.3 s by one decoder alone', start: '1.3', query: 'workers=0' },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const p = { width: 96, height: 80, zoom: 2, dither: 'none', start: c.start ?? '', duration: c.duration ?? '' };
      const r = await convertCase(`frames-${c.video}`, c.video, p, null, `?test${c.query ? `&${c.query}` : ''}`);
      const pageMovie = join(dir, `frames-page-${c.video}.mvi`), cliMovie = join(dir, `frames-cli-${c.video}.mvi`);
      writeFileSync(pageMovie, r.movie);
      const args = ['--width', '96', '--height', '80', '--zoom', '50', '--dither', 'none', '-y', '--quiet'];
      if (c.start) args.push('--start', c.start);
      if (c.duration) args.push('--duration', c.duration);
      const cli = run(convertTool, [...args, join(videos, c.video), cliMovie]);
      assert.equal(cli.status, 0, cli.err);
      const numbers = (movie) => {
        const t = run(tickNumbers, [movie]);
        assert.equal(t.status, 0, t.err);
        return t.out.trim().split('\n').map(Number);
      };
      const want = numbers(cliMovie), got = numbers(pageMovie);
      assert.ok(!want.includes(-1), `brisklet-convert's movie has an unreadable tick: ${want}`);
      assert.deepEqual(got, want);
      // H.264 pictures that no tick shows and nothing refers to were left out.
      if (!c.video.endsWith('.webm')) assert.ok(r.leftOut > 0, 'no picture was left out');
      assert.equal(r.status, (cli.out + cli.err).trim().split('\n').at(-1));
      assert.equal(r.problem, '', 'an intact video has nothing skipped');
      if (c.runs) assert.equal(r.runs, c.runs, 'runs converted side by side');
    });
  }
});

test('the page scales a picture as FFmpeg\'s area scaler does, within a few levels', async () => {
  const p = { width: 96, height: 80, zoom: 2, dither: 'none', fit: 'pad' };
  const r = await convertCase('scaled', 'busy.mp4', p);
  // The 640 by 360 picture fills 192 by 108 of the 192 by 160 grab, 26 rows down.
  const frame = 192 * 160 * 3;
  const reference = run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-i', join(videos, 'busy.mp4'),
    '-vf', 'scale=192:108:flags=area,pad=192:160:0:26:black', '-pix_fmt', 'bgr24', '-f', 'rawvideo', '-'],
  { encoding: 'buffer' }).out;
  let sum = 0, count = 0, worst = 0;
  r.picked.forEach((us, k) => {
    const n = Math.round(us * 25 / 1e6);
    const got = r.fed.subarray(k * frame, (k + 1) * frame), want = reference.subarray(n * frame, (n + 1) * frame);
    for (let i = 0; i < frame; i++) {
      const d = Math.abs(got[i] - want[i]);
      sum += d; count++; worst = Math.max(worst, d);
    }
  });
  const mean = sum / count;
  assert.ok(mean < 2, `mean difference ${mean}, largest ${worst}`);
});
