// SPDX-License-Identifier: GPL-3.0-or-later
// The page as a whole: it asks no server but its own, every control has a
// name for a screen reader, and once loaded it starts again offline.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { build, convertInPage, openPage, page, run, servePage, startBrowser } from './harness.mjs';

const videos = join(build, 'web-test-videos');
let server, chromium;
before(async () => {
  run(join(import.meta.dirname, 'make_videos.sh'), [join(build, 'tests/convert/make_test_frames'), videos]);
  server = await servePage();
  chromium = await startBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

test('converting, recording and looking at a movie ask only the page\'s own server', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const asked = [];
  chromium.browser.on('targetcreated', async (target) => {
    const worker = await target.worker();
    if (worker) worker.client.on('Network.requestWillBeSent', (e) => asked.push(e.request.url));
  });
  tab.on('request', (r) => asked.push(r.url()));
  await tab.reload();
  await tab.waitForFunction(() => window.brisklet?.ready);
  await convertInPage(tab, join(videos, 'n25.mp4'), { duration: '1' });
  await tab.click('#tab-record');
  await tab.click('#share');
  await tab.waitForFunction(() => window.brisklet.recording);
  await tab.click('#rec-stop');
  const foreign = asked.filter((url) => !url.startsWith(server.url) && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.ok(asked.length > 5, asked.join('\n'));
  assert.deepEqual(foreign, []);
  await tab.close();
});

test('every control has a name', async () => {
  const tab = await openPage(chromium.browser, server.url);
  const unnamed = [];
  for (const panel of ['#tab-convert', '#tab-record', '#tab-movie']) {
    await tab.click(panel);
    const walk = (node) => {
      if (['button', 'combobox', 'slider', 'checkbox', 'textbox', 'tab', 'link'].includes(node.role) && !node.name?.trim()) {
        unnamed.push(`${panel}: ${node.role}`);
      }
      for (const child of node.children ?? []) walk(child);
    };
    walk(await tab.accessibility.snapshot({ interestingOnly: false }));
  }
  assert.deepEqual(unnamed, []);
  await tab.close();
});

test('once loaded, the page starts again without its server', async () => {
  const own = await servePage();
  const tab = await chromium.browser.newPage();
  await tab.goto(own.url);
  await tab.waitForFunction(() => window.brisklet?.ready);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await tab.waitForFunction(async () => (await caches.keys()).length > 0 &&
    (await (await caches.open((await caches.keys())[0])).keys()).length >= 18);
  await own.close();
  await tab.reload();
  await tab.waitForFunction(() => window.brisklet?.ready, { timeout: 20000 });
  assert.equal(await tab.$eval('#unsupported', (e) => e.hidden), true);
  await tab.close();
});

test('the page starts from python3 -m http.server, as the README serves it', async () => {
  const port = await new Promise((ok) => {
    const probe = createServer().listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => ok(port)); });
  });
  const python = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '-d', page, String(port)], { stdio: 'ignore' });
  try {
    const tab = await chromium.browser.newPage();
    for (let tries = 0; ; tries++) {
      try {
        await tab.goto(`http://127.0.0.1:${port}/?test`);
        break;
      } catch (err) {
        if (tries > 50) throw err;
        await new Promise((ok) => setTimeout(ok, 100));
      }
    }
    await tab.waitForFunction(() => window.brisklet?.ready, { timeout: 20000 });
    await convertInPage(tab, join(videos, 'n25.mp4'), { duration: '0.5' });
    assert.equal(await tab.$eval('#convert-download', (e) => e.hidden), false);
    await tab.close();
  } finally {
    python.kill();
  }
});
