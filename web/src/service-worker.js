// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the page's files so that it works offline once loaded: each request
// is answered from the network when it can be, else from the copy kept.
const CACHE = 'brisklet-v1';
const FILES = [
  './', 'index.html', 'style.css', 'manifest.webmanifest', 'app.js', 'engine.js', 'convert.js', 'record.js',
  'movie.js', 'convert-worker.js', 'video-file.js', 'frame-decoder.js', 'fitter.js', 'tick-grid.js', 'h264.js',
  'tick-picker.js', 'tick-runs.js', 'pick-pool.js', 'pick-worker.js', 'tick-worker.js', 'tick-clock.js',
  'movie-worker.js', 'ts-sync.js', 'crop.js', 'brisklet.js', 'brisklet.wasm', 'vendor/mediabunny.js',
];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET' || new URL(e.request.url).origin !== location.origin) return;
  e.respondWith(fetch(e.request).then((response) => {
    const copy = response.clone();
    if (response.ok) caches.open(CACHE).then((c) => c.put(e.request, copy));
    return response;
  }).catch(() => caches.match(e.request).then((hit) => hit || Response.error())));
});
