// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers bench/web/run prints; see there.
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { convertInPage, convertTool, openPage, page, run, servePage, startBrowser, tempDir } from '../../web/tests/harness.mjs';

const [clip, big] = process.argv.slice(2);
const settings = ['--width', '96', '--height', '80', '--zoom', '50'];
const dir = tempDir();

// The resident memory of Chromium's processes, in MiB: all of them, and the largest one.
function chromiumMemory(rootPid) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,rss=']).toString().trim().split('\n')
    .map((l) => l.trim().split(/\s+/).map(Number));
  const tree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows) if (tree.has(ppid) && !tree.has(pid)) { tree.add(pid); grew = true; }
  }
  const rss = rows.filter(([pid]) => tree.has(pid)).map(([, , kb]) => kb / 1024);
  return { total: rss.reduce((a, b) => a + b, 0), largest: Math.max(...rss) };
}

// Where the fastest conversion's time went, in seconds from the moment
// Convert was pressed (negative: before it, while the file was chosen).
function printTimeline(t) {
  if (!t) return;  // a page that does not tell
  const at = (ms) => (ms ? ((ms - t.clicked) / 1000).toFixed(3) : '–');
  console.log(`  the conversion's worker: told ${at(t.started)}, engine ${at(t.engine)}, video open ${at(t.opened)}, ` +
    `movie written ${at(t.ended)}; the encoder waited ${(t.waitMs / 1000).toFixed(3)} s for picked frames`);
  for (const r of t.runs ?? []) {
    const ticks = `${r.from}-${r.until === null || r.until === Infinity ? 'end' : r.until - 1}`;
    console.log(`  run of ticks ${ticks.padEnd(9)} worker ${r.worker}: engine ${at(r.engine)}, open ${at(r.opened)}, ` +
      `given ${at(r.given)}, begun ${at(r.begun)}, first packet ${at(r.firstPacket)}, first frame ${at(r.firstFrame)}, ` +
      `first tick ${at(r.firstTick)} (encoder ${at(r.firstTickIn)}), done ${at(r.done)}; ${r.decoded} decoded, ${r.leftOut} left out, ` +
      `${(r.placeMs / 1000).toFixed(3)} s placing frames into the grab`);
  }
}

const server = await servePage();
const chromium = await startBrowser();
try {
  // brisklet-convert and the page in turns, five times each, so that both
  // meet the same load of a shared machine; the fastest of each counts. The
  // page's time is its own clock from Convert to the movie, each run in a
  // fresh tab loaded a second before (its workers start as it loads): as it
  // converts by default (its workers decoding runs of ticks side by side),
  // and with one decoder alone.
  const load = loadavg()[0];
  let cli = Infinity, web = Infinity, alone = Infinity, leftOut = 0, timeline = null;
  const inPage = async (query) => {
    const tab = await openPage(chromium.browser, server.url, query);
    // The page starts its workers as it loads; a person picks a file a while later.
    await new Promise((ok) => setTimeout(ok, 1000));
    const w = await convertInPage(tab, clip, { width: 96, height: 80, zoom: 2 });
    if (w.failed) throw new Error(w.failed);
    w.timeline = await tab.evaluate(() => window.brisklet.conversion.timeline);
    await tab.close();
    return w;
  };
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    const r = run(convertTool, [...settings, '-y', '--quiet', clip, join(dir, 'cli.mvi')]);
    if (r.status !== 0) throw new Error(r.err);
    cli = Math.min(cli, (performance.now() - t0) / 1000);
    const w = await inPage('?');
    if (w.elapsed < web) timeline = w.timeline;
    web = Math.min(web, w.elapsed);
    leftOut = w.leftOut;
    alone = Math.min(alone, (await inPage('?workers=0')).elapsed);
  }
  console.log(`20 s of 720p H.264: brisklet-convert ${cli.toFixed(2)} s, the page ${web.toFixed(2)} s, ` +
    `ratio ${(web / cli).toFixed(2)} (goal: at most 2); with one decoder ${alone.toFixed(2)} s, ratio ` +
    `${(alone / cli).toFixed(2)}; ${leftOut} pictures left out undecoded; load average ${load.toFixed(1)} ` +
    `before, ${loadavg()[0].toFixed(1)} after`);
  printTimeline(timeline);

  // The page's size: what a first visit loads.
  server.sent.bytes = 0;
  server.sent.requests.length = 0;
  const tab = await openPage(chromium.browser, server.url, '?');
  await tab.click('#tab-movie');
  await new Promise((ok) => setTimeout(ok, 500));
  const worker = await openPage(chromium.browser, server.url, '?');  // the worker's files too
  await convertInPage(worker, clip, { duration: '0.5' });
  const files = [...new Set(server.sent.requests)];
  const raw = files.reduce((n, f) => n + statSync(join(page, f || 'index.html')).size, 0);
  const gzip = files.reduce((n, f) => n + gzipSync(readFileSync(join(page, f || 'index.html'))).length, 0);
  console.log(`page size: ${(raw / 1024).toFixed(0)} KiB as served by python3 -m http.server, ` +
    `${(gzip / 1024).toFixed(0)} KiB gzipped (${files.length} files; goal: at most 1 MB)`);
  await tab.close();
  await worker.close();

  if (big) {
    const pid = chromium.browser.process().pid;
    const before = chromiumMemory(pid);
    const tab = await openPage(chromium.browser, server.url, '?');
    let peak = { total: 0, largest: 0 };
    const sampler = setInterval(() => {
      const m = chromiumMemory(pid);
      peak = { total: Math.max(peak.total, m.total), largest: Math.max(peak.largest, m.largest) };
    }, 500);
    const r = await convertInPage(tab, big, { width: 96, height: 80, zoom: 2 });
    clearInterval(sampler);
    const gb = statSync(big).size / 2 ** 30;
    console.log(`converting a ${gb.toFixed(2)} GiB file (${r.status}, ${r.elapsed.toFixed(0)} s): Chromium's ` +
      `processes ${peak.total.toFixed(0)} MiB at most (${before.total.toFixed(0)} MiB idle), the largest one ` +
      `${peak.largest.toFixed(0)} MiB${r.failed ? `; failed: ${r.failed}` : ''}`);
    writeFileSync(join(dir, 'big.txt'), JSON.stringify({ peak, before }));
  }
} finally {
  await chromium.close();
  await server.close();
}
