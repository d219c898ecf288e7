// SPDX-License-Identifier: GPL-3.0-or-later
// A movie of several hundred MB is looked at a piece at a time: the page's
// info and check still say what brisklet-mvi says, the worker never holds
// more than a piece of the file, the tab's memory grows by less than the
// file's size, and a picture anywhere in the movie is the one that playing
// every record up to it makes. A movie past the reader's cap is not read.
import assert from 'node:assert/strict';
import { closeSync, openSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { mviTool, openPage, run, servePage, startBrowser, tempDir, top } from './harness.mjs';

const MOVIE_BYTES = 640 << 20;
// The bounds checked: the worker's WebAssembly memory, the largest piece of
// the file it reads at once, and how much the peak memory of the tab's
// process grows while it looks at the movie: less than one copy of the
// movie. (The tab grows by more than the pieces it holds, as its garbage
// collector lets freed pieces pile up for a while.)
const HEAP_BOUND = 32 << 20, PIECE_BOUND = 1 << 20, TAB_GROWTH_BOUND = MOVIE_BYTES * 3 / 4;
const WIDTH = 96, HEIGHT = 80;

let server, chromium, tab, dir, movie;
before(async () => {
  dir = tempDir();
  movie = join(dir, 'large.mvi');
  writeLargeMovie(movie);
  server = await servePage();
  chromium = await startBrowser();
  tab = await openPage(chromium.browser, server.url);
});
after(async () => {
  await chromium?.close();
  await server?.close();
  rmSync(dir, { recursive: true, force: true });
});

// A record of the rectangle left, top, width by height, its subframes from random.
function record(left, top, width, height, random) {
  const bytes = Buffer.alloc(4 + 4 * (width / 8) * height);
  bytes.set([left, top, width, height]);
  for (let i = 4; i < bytes.length; i++) bytes[i] = random() & 255;
  return bytes;
}

// A seeded generator, so that the movie is the same at every run.
function randomFrom(seed) {
  let s = seed >>> 0;
  return () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return s >>> 8; };
}

// The header of the golden movies at 96 by 80, the whole picture, then 997
// records of rectangles at random, over and over, to MOVIE_BYTES or a little more.
function writeLargeMovie(path) {
  const random = randomFrom(7);
  const header = Buffer.from(readFileSync(join(top, 'tests/data/convert/moving-none.mvi')).subarray(0, 16));
  header[4] = WIDTH; header[5] = HEIGHT;
  const pool = [];
  for (let k = 0; k < 997; k++) {
    const width = 8 * (1 + (random() % (WIDTH / 8))), height = 2 * (1 + (random() % (HEIGHT / 2)));
    const left = 8 * (random() % ((WIDTH - width) / 8 + 1)), top = 2 * (random() % ((HEIGHT - height) / 2 + 1));
    pool.push(record(left, top, width, height, random));
  }
  const cycle = Buffer.concat(pool);
  const fd = openSync(path, 'w');
  writeSync(fd, Buffer.concat([header, record(0, 0, WIDTH, HEIGHT, random)]));
  for (let written = 0; written < MOVIE_BYTES; written += cycle.length) writeSync(fd, cycle);
  closeSync(fd);
}

// The most memory any of the browser's page processes has held (VmHWM).
function peakTabMemory(browserPid) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const ppid = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1];
      children.set(ppid, [...(children.get(ppid) ?? []), pid]);
    } catch { /* gone */ }
  }
  let peak = 0;
  const visit = (pid) => {
    for (const child of children.get(pid) ?? []) {
      try {
        if (readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('--type=renderer')) {
          const hwm = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child}/status`, 'utf8'));
          if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
        }
      } catch { /* gone */ }
      visit(child);
    }
  };
  visit(String(browserPid));
  return peak;
}

const pictureShown = () => tab.waitForFunction(() => window.brisklet.drawn && !window.brisklet.drawn.pending,
  { timeout: 30000, polling: 10 });
// The picture of record k, as the player draws it.
async function pictureOf(k) {
  await tab.evaluate((k) => {
    window.brisklet.drawn = null;
    const scrub = document.getElementById('scrub');
    scrub.value = String(k);
    scrub.dispatchEvent(new Event('input'));
  }, k);
  await pictureShown();
  return tab.evaluate(() => {
    const view = document.getElementById('player-view');
    return { drawn: window.brisklet.drawn, pixels: [...view.getContext('2d').getImageData(0, 0, view.width, view.height).data].join() };
  });
}

test('a movie of several hundred MB is looked at in bounded memory, and says what brisklet-mvi says', async (t) => {
  const before = peakTabMemory(chromium.browser.process().pid);
  await tab.evaluate(() => { window.brisklet.inspected = null; });
  await (await tab.$('#movie-file')).uploadFile(movie);
  await tab.waitForFunction(() => window.brisklet.inspected, { timeout: 300000, polling: 100 });
  const said = await tab.evaluate(() => window.brisklet.inspected);
  for (const [command, page] of [['info', said.info], ['check', said.check], ['info --json', said.infoJson]]) {
    const tool = run(mviTool, [...command.split(' '), 'large.mvi'], { cwd: dir });
    assert.deepEqual(page, tool, command);
  }
  assert.equal(said.check.status, 0, said.check.err);
  const peak = peakTabMemory(chromium.browser.process().pid);
  const mib = (bytes) => Math.round(bytes / 2 ** 20);
  t.diagnostic(`the tab's peak memory ${mib(peak)} MiB, ${mib(before)} MiB before; ` +
    `the worker's ${mib(said.memory?.heapBytes)} MiB, its largest piece ${said.memory?.largestPiece} bytes`);
  assert.ok(before > 0 && peak - before <= TAB_GROWTH_BOUND,
    `the tab's peak memory grew from ${before} to ${peak} bytes, the movie being ${MOVIE_BYTES}`);
  assert.ok(said.memory.heapBytes <= HEAP_BOUND, `the worker's memory: ${said.memory.heapBytes} bytes`);
  assert.ok(said.memory.largestPiece <= PIECE_BOUND, `the largest piece read: ${said.memory.largestPiece} bytes`);
});

test('a picture anywhere in a long movie is what playing every record up to it shows', async () => {
  const played = [];
  for (let k = 0; k <= 1300; k++) played.push((await pictureOf(k)).pixels);
  for (const k of [1300, 3, 1025, 512, 511, 1024, 513, 0, 1023]) {
    const jumped = await pictureOf(k);
    assert.deepEqual(jumped.drawn, { record: k, picture: true, pending: false });
    assert.equal(jumped.pixels, played[k], `record ${k}`);
  }
  const records = Number(await tab.$eval('#scrub', (e) => e.max)) + 1;
  assert.deepEqual((await pictureOf(records - 1)).drawn, { record: records - 1, picture: true, pending: false });
});

test('a movie past the reader\'s cap of 4 GiB is refused before it is read, as brisklet-mvi refuses it', async () => {
  const path = join(dir, 'too large.mvi');
  writeFileSync(path, readFileSync(movie).subarray(0, 1 << 16));
  truncateSync(path, 2 ** 32 + 1);  // sparse: no disk taken
  await tab.evaluate(() => { window.brisklet.inspected = null; });
  await (await tab.$('#movie-file')).uploadFile(path);
  await tab.waitForFunction(() => window.brisklet.inspected, { timeout: 30000, polling: 100 });
  const said = await tab.evaluate(() => window.brisklet.inspected);
  for (const [command, page] of [['info', said.info], ['check', said.check], ['info --json', said.infoJson]]) {
    assert.deepEqual(page, run(mviTool, [...command.split(' '), 'too large.mvi'], { cwd: dir }), command);
  }
  assert.equal(said.check.status, 1);
  assert.equal(said.memory.largestPiece, 0);
});
