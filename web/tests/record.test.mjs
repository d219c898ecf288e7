// SPDX-License-Identifier: GPL-3.0-or-later
// Recording with Chromium's fake capture device: the movie equals
// brisklet-convert --raw --paused of the cropped pixels the page fed, with
// Record, Pause and the bars as the page logged them, also after the
// rectangle was moved by keyboard and by mouse during the movie.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { convertTool, mviTool, openPage, pageBytes, run, servePage, setProperties, startBrowser, tempDir } from './harness.mjs';

let server, chromium, dir;
before(async () => {
  dir = tempDir();
  server = await servePage();
  chromium = await startBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

const ticks = (tab) => tab.evaluate(() => window.brisklet.recordTicks());
const waitTicks = async (tab, more) => {
  const until = (await ticks(tab)) + more;
  await tab.waitForFunction((n) => window.brisklet.recordTicks() >= n, { polling: 10, timeout: 30000 }, until);
};
const cropAt = (tab) => tab.$eval('#crop', (e) => e.getAttribute('aria-valuetext'));

export async function startSharing(tab) {
  await tab.click('#tab-record');
  await tab.click('#share');
  await tab.waitForFunction(() => window.brisklet.recording, { timeout: 20000 });
}

test('a recorded movie equals brisklet-convert --raw of the crop, moved during the movie', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const p = { width: 80, height: 64, zoom: 2, dither: 'ordered', cth: 6 };
  await setProperties(tab, p);
  await startSharing(tab);
  await waitTicks(tab, 3);
  await tab.click('#rec-record');
  await waitTicks(tab, 6);
  const first = await cropAt(tab);
  await tab.focus('#crop');
  await tab.keyboard.down('Shift');
  for (let i = 0; i < 4; i++) await tab.keyboard.press('ArrowLeft');
  await tab.keyboard.up('Shift');
  await waitTicks(tab, 5);
  const keyed = await cropAt(tab);
  await tab.evaluate(() => {
    const bar = document.getElementById('bright');
    bar.value = '700';
    bar.dispatchEvent(new Event('input'));
  });
  const box = await (await tab.$('#crop')).boundingBox();
  await tab.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await tab.mouse.down();
  await tab.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 25, { steps: 5 });
  await tab.mouse.up();
  await waitTicks(tab, 5);
  const dragged = await cropAt(tab);
  await tab.click('#rec-pause');
  await waitTicks(tab, 4);
  await tab.click('#rec-record');
  await waitTicks(tab, 5);
  await tab.click('#rec-stop');
  await tab.waitForFunction(() => window.brisklet.recording?.movie, { timeout: 20000 });
  assert.notEqual(keyed, first);
  assert.notEqual(dragged, keyed);
  const events = await tab.evaluate(() => window.brisklet.recording.events);
  assert.match(events, /record[\s\S]*bright 700[\s\S]*pause[\s\S]*record/);
  const movie = await pageBytes(tab, 'recording.movie');
  const fed = await pageBytes(tab, 'recording.fed');
  writeFileSync(join(dir, 'rec.raw'), fed);
  writeFileSync(join(dir, 'rec.events'), `${events}\n`);
  const r = run(convertTool, ['--raw', '--paused', '--width', '80', '--height', '64', '--zoom', '50',
    '--dither', 'ordered', '--compression', '6', '--events', join(dir, 'rec.events'), '-y', '--quiet',
    join(dir, 'rec.raw'), join(dir, 'rec.mvi')]);
  assert.equal(r.status, 0, r.err);
  assert.ok(readFileSync(join(dir, 'rec.mvi')).equals(movie), 'the movies differ');
  await tab.close();
});

test('a capture that ends stops the movie and keeps its whole records', async () => {
  const tab = await openPage(chromium.browser, server.url);
  await startSharing(tab);
  await tab.click('#rec-record');
  await waitTicks(tab, 6);
  await tab.evaluate(() => window.brisklet.recordStream.getVideoTracks()[0].dispatchEvent(new Event('ended')));
  await tab.waitForFunction(() => window.brisklet.recording?.movie, { timeout: 20000 });
  assert.match(await tab.$eval('#rec-message', (e) => e.textContent), /^The sharing ended: the movie keeps every whole record\./);
  assert.equal(await tab.$eval('#rec-download', (e) => e.hidden), false);
  const movie = await pageBytes(tab, 'recording.movie');
  writeFileSync(join(dir, 'ended.mvi'), movie);
  assert.equal(run(mviTool, ['check', join(dir, 'ended.mvi')]).status, 0);
  await tab.close();
});
