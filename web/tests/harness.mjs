// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's tests share: the built page served from 127.0.0.1, Debian's
// Chromium started headless with a profile of its own, the programs from the
// build folder, and the page's test results brought back as bytes.
import { execFileSync, spawnSync } from 'node:child_process';
import { createReadStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

export const top = resolve(import.meta.dirname, '../..');
export const build = process.env.BRISKLET_BUILD || join(top, 'build');
export const page = process.env.BRISKLET_WEB || join(build, 'web');
export const convertTool = join(build, 'tools/brisklet-convert/brisklet-convert');
export const mviTool = join(build, 'tools/brisklet-mvi/brisklet-mvi');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
};

// A static server of the page folder, as python3 -m http.server would be;
// counts the bytes it sends.
export async function servePage() {
  const sent = { bytes: 0, requests: [] };
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
    let file = join(page, path || 'index.html');
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const size = statSync(file).size;
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Content-Length': size });
      sent.bytes += size;
      sent.requests.push(path);
      createReadStream(file).pipe(res);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, sent, close: () => new Promise((ok) => server.close(ok)) };
}

// Chromium headless, with the fake capture device standing in for a shared screen.
export async function startBrowser(extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), 'brisklet-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', `--user-data-dir=${profile}`,
    '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
    '--auto-select-desktop-capture-source=Entire screen', '--auto-accept-this-tab-capture',
    ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.BRISKLET_CHROMIUM || '/usr/bin/chromium', args, headless: true,
    protocolTimeout: 600000,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page at the served URL in test mode, its engine started.
export async function openPage(browser, url, query = '?test') {
  const tab = await browser.newPage();
  const problems = [];
  tab.on('pageerror', (err) => problems.push(String(err)));
  tab.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await tab.goto(url + query);
  await tab.waitForFunction(() => window.brisklet?.ready, { timeout: 30000 });
  tab.problems = problems;
  return tab;
}

// Bytes of the page's object at path (such as 'conversion.movie'), through base64.
export async function pageBytes(tab, path) {
  const text = await tab.evaluate(async (path) => {
    const value = path.split('.').reduce((o, k) => o?.[k], window.brisklet);
    if (!value) return null;
    const blob = new Blob([value]);
    const url = await new Promise((ok) => { const r = new FileReader(); r.onload = () => ok(r.result); r.readAsDataURL(blob); });
    return url.slice(url.indexOf(',') + 1);
  }, path);
  return text === null ? null : Buffer.from(text, 'base64');
}

// Sets the page's movie properties and bars before a movie.
export async function setProperties(tab, p) {
  await tab.evaluate((p) => {
    const set = (id, v) => { if (v === undefined) return; const e = document.getElementById(id); e.value = String(v); e.dispatchEvent(new Event('input')); e.dispatchEvent(new Event('change')); };
    set('width', p.width); set('height', p.height); set('zoom', p.zoom); set('dither', p.dither);
    set('fit', p.fit); set('start', p.start); set('duration', p.duration);
    set('bright', p.bright); set('contr', p.contr); set('cth', p.cth);
  }, p);
}

// Converts file in the page and waits for the outcome.
export async function convertInPage(tab, file, p = {}, during = null) {
  await setProperties(tab, p);
  const input = await tab.$('#video-file');
  await input.uploadFile(file);
  await tab.click('#convert-start');
  if (during) await during(tab);
  await tab.waitForFunction(() => window.brisklet.conversion && !window.brisklet.conversion.running,
    { timeout: 300000, polling: 50 });
  return tab.evaluate(() => {
    const c = window.brisklet.conversion;
    return { failed: c.failed, status: c.status, problem: c.problem, name: c.name, events: c.events,
      picked: c.picked, elapsed: c.elapsed, leftOut: c.leftOut, message: document.getElementById('convert-message').textContent };
  });
}

// Runs a program and gives its exit status, standard output and standard error.
export function run(program, args, options = {}) {
  const r = spawnSync(program, args, { encoding: options.encoding ?? 'utf8', maxBuffer: 1 << 28, ...options });
  if (r.error) throw r.error;
  return { status: r.status, out: r.stdout, err: r.stderr };
}

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'brisklet-web-'));
}

export function ffmpeg(args) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
}
