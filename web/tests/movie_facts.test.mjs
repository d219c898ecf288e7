// SPDX-License-Identifier: GPL-3.0-or-later
// The page's look at a movie against brisklet-mvi's: info (as text and as
// JSON) and check say the same, with the same exit status, of the golden
// movies, of a movie cut short and of malformed ones.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { mviTool, openPage, run, servePage, startBrowser, tempDir, top } from './harness.mjs';

const data = join(top, 'tests/data');
let server, chromium, tab, dir;
before(async () => {
  dir = tempDir();
  server = await servePage();
  chromium = await startBrowser();
  tab = await openPage(chromium.browser, server.url);
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

const golden = (path) => readFileSync(join(data, path));
const moving = () => golden('convert/moving-none.mvi');
const changed = (bytes, at, value) => { const b = Buffer.from(bytes); b[at] = value; return b; };
// A header and one record of the rectangle 0, 0, 8 by 2 in a 96 by 72 movie.
const smallFirstRecord = () => Buffer.concat([moving().subarray(0, 16), Buffer.from([0, 0, 8, 2]), Buffer.alloc(8)]);

const movies = [
  { name: 'bands-64x40.mvi', bytes: () => golden('mvi/bands-64x40.mvi') },
  { name: 'moving-none.mvi', bytes: moving },
  { name: 'moving-ordered.mvi', bytes: () => golden('convert/moving-ordered.mvi') },
  { name: 'moving-floyd-steinberg.mvi', bytes: () => golden('convert/moving-floyd-steinberg.mvi') },
  { name: 'cut.mvi', bytes: () => moving().subarray(0, moving().length - 700) },
  { name: 'header only.mvi', bytes: () => moving().subarray(0, 16) },
  { name: 'empty.mvi', bytes: () => Buffer.alloc(0) },
  { name: 'not-a-movie.mvi', bytes: () => Buffer.from('GIF89a, not a movie at all') },
  { name: 'bad-width.mvi', bytes: () => changed(moving(), 4, 41) },
  { name: 'bad-top.mvi', bytes: () => changed(moving(), 17, 1) },
  { name: 'outside.mvi', bytes: () => changed(moving(), 18, 200) },
  { name: 'small-first-record.mvi', bytes: smallFirstRecord },
];

// Waits until the player has drawn the last picture asked for.
const pictureShown = () => tab.waitForFunction(() => window.brisklet.drawn && !window.brisklet.drawn.pending,
  { timeout: 30000, polling: 20 });

async function pageSays(name) {
  const input = await tab.$('#movie-file');
  await tab.evaluate(() => { window.brisklet.inspected = null; });
  await input.uploadFile(join(dir, name));
  await tab.waitForFunction(() => window.brisklet.inspected, { timeout: 30000 });
  return tab.evaluate(() => window.brisklet.inspected);
}

describe('info and check say what brisklet-mvi says', () => {
  for (const m of movies) {
    test(m.name, async () => {
      const bytes = m.bytes();
      writeFileSync(join(dir, m.name), bytes);
      const said = await pageSays(m.name);
      for (const [command, page] of [['info', said.info], ['check', said.check], ['info --json', said.infoJson]]) {
        const tool = run(mviTool, [...command.split(' '), m.name], { cwd: dir });
        assert.deepEqual({ status: page.status, out: page.out, err: page.err },
          { status: tool.status, out: tool.out, err: tool.err }, command);
      }
    });
  }

  test('the player blends the four subframes, or shows one at a time', async () => {
    writeFileSync(join(dir, 'moving-floyd-steinberg.mvi'), golden('convert/moving-floyd-steinberg.mvi'));
    await pageSays('moving-floyd-steinberg.mvi');
    const shades = async (blend) => {
      await tab.evaluate((blend) => {
        window.brisklet.drawn = null;
        const box = document.getElementById('blend');
        box.checked = blend;
        box.dispatchEvent(new Event('change'));
      }, blend);
      await pictureShown();
      return tab.evaluate(() => {
        const view = document.getElementById('player-view');
        const data = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        const seen = new Set();
        for (let i = 0; i < data.length; i += 4) seen.add(data[i]);
        return [...seen].sort((a, b) => a - b);
      });
    };
    const blended = await shades(true), flickering = await shades(false);
    assert.ok(blended.length > 2, `blended shades ${blended}`);
    assert.equal(flickering.length, 2, `one subframe's shades ${flickering}`);
  });

  test('the player shows every record that can be read, and the scrubber reaches each', async () => {
    writeFileSync(join(dir, 'moving-none.mvi'), moving());
    await pageSays('moving-none.mvi');
    const records = JSON.parse(run(mviTool, ['info', '--json', join(dir, 'moving-none.mvi')]).out).records;
    await tab.evaluate(() => {
      window.brisklet.drawn = null;
      const scrub = document.getElementById('scrub');
      scrub.value = scrub.max;
      scrub.dispatchEvent(new Event('input'));
    });
    await pictureShown();
    const seen = await tab.evaluate(() => ({ max: Number(document.getElementById('scrub').max),
      hidden: document.getElementById('player').hidden, at: document.getElementById('scrub-at').textContent,
      drawn: window.brisklet.drawn }));
    assert.deepEqual(seen.drawn, { record: records - 1, picture: true, pending: false });
    assert.equal(seen.hidden, false);
    assert.equal(seen.max + 1, records);
    assert.match(seen.at, new RegExp(`^${records} of ${records},`));
  });
});
