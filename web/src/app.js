// SPDX-License-Identifier: GPL-3.0-or-later
// The page: the three panels, the movie properties they share, and what the
// browser must have for them.
import { DITHERS, FITS } from './engine.js';
import { setUpConvert } from './convert.js';
import { setUpRecord } from './record.js';
import { setUpMovie } from './movie.js';

const $ = (id) => document.getElementById(id);

// Only a test run asks the page to hand out what it fed the encoder.
export const testMode = new URLSearchParams(location.search).has('test');
window.brisklet = { testMode, ready: false };

function whatIsMissing() {
  const missing = [];
  if (typeof WebAssembly === 'undefined') missing.push('WebAssembly');
  if (typeof Worker === 'undefined') missing.push('Web Workers');
  return missing;
}

function setUpTabs() {
  const tabs = [...document.querySelectorAll('[role=tab]')];
  const show = (tab) => {
    for (const t of tabs) {
      const on = t === tab;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
      $(t.getAttribute('aria-controls')).hidden = !on;
    }
    // The properties belong to converting and recording.
    $('properties').hidden = tab.id === 'tab-movie';
  };
  tabs.forEach((tab, i) => {
    tab.addEventListener('click', () => show(tab));
    tab.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
      if (!step) return;
      const next = tabs[(i + step + tabs.length) % tabs.length];
      next.focus();
      show(next);
    });
  });
}

function fillSizes() {
  for (let w = 40; w <= 96; w += 8) $('width').add(new Option(String(w), String(w), w === 96, w === 96));
  for (let h = 40; h <= 80; h += 4) $('height').add(new Option(String(h), String(h), h === 72, h === 72));
}

// [[hh:]mm:]ss[.fraction] or seconds, as brisklet-convert reads --start and
// --duration; null when it is no time.
export function parseTime(text) {
  const m = /^(?:(?:(\d+):)?(\d+):)?(\d+)(?:\.(\d+))?$/.exec(text.trim());
  if (!m) return null;
  const [, h, mi, s, f] = m;
  if ((mi !== undefined && Number(s) >= 60) || (h !== undefined && Number(mi) >= 60)) return null;
  return (Number(h || 0) * 3600 + Number(mi || 0) * 60 + Number(s)) + (f ? Number(`0.${f}`) : 0);
}

// The sizes a movie can have, as brisklet-convert takes them.
const SIZES = [
  { id: 'width', name: 'Width', low: 40, high: 96, step: 8 },
  { id: 'height', name: 'Height', low: 40, high: 80, step: 4 },
];
// The choices of the lists, named as the page names them.
const CHOICES = [
  { id: 'zoom', name: 'Zoom', values: { 2: '50%', 1: '100%' } },
  { id: 'dither', name: 'Dithering', values: DITHERS },
  { id: 'fit', name: 'Fit', values: FITS },
];

// Why the movie properties cannot make a movie, in brisklet-convert's words,
// or '' when they can. The lists offer nothing else, but a script or a form
// changed by hand can set them to anything.
export function propertiesProblem() {
  for (const { id, name, low, high, step } of SIZES) {
    const text = $(id).value, n = Number(text);
    if (!/^\d+$/.test(text) || n < low || n > high || (n - low) % step !== 0) {
      return `${name} must be ${low} to ${high} in steps of ${step}, not '${text}'.`;
    }
  }
  for (const { id, name, values } of CHOICES) {
    const text = $(id).value;
    if (!Object.hasOwn(values, text)) {
      const names = Object.entries(values).map(([v, shown]) => (typeof shown === 'string' ? shown : v));
      return `${name} must be ${names.slice(0, -1).join(', ')} or ${names.at(-1)}, not '${text}'.`;
    }
  }
  return '';
}

// The movie properties and the bars as they stand.
export function movieProperties() {
  const bright = Number($('bright').value), contr = Number($('contr').value);
  const moved = bright !== 512 || contr !== 512;
  return {
    width: Number($('width').value), height: Number($('height').value),
    zoom: Number($('zoom').value), dither: DITHERS[$('dither').value], ditherName: $('dither').value,
    compression: Number($('cth').value),
    brightness: moved ? bright : null, contrast: moved ? contr : null,
    fit: FITS[$('fit').value], fitName: $('fit').value,
  };
}

// The bars call see(name, value) whenever one moves: bright, contr, cth.
export function onBars(see) {
  for (const name of ['bright', 'contr', 'cth']) {
    $(name).addEventListener('input', () => see(name, Number($(name).value)));
  }
}

// Sizes may not change while a movie is being made.
export function lockProperties(locked) {
  for (const id of ['width', 'height', 'zoom', 'dither', 'fit', 'start', 'duration']) $(id).disabled = locked;
}

// A movie as a download named after what it came from.
export function offerDownload(link, bytes, name) {
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/x-brisklet-movie' }));
  link.download = name;
  link.textContent = `Download ${name} (${Math.ceil(bytes.length / 1024)} kbytes)`;
  link.hidden = false;
}

export function movieNameFor(fileName) {
  const base = fileName.replace(/\.[^./]*$/, '') || 'movie';
  return `${base}.mvi`;
}

// Files dropped on an area go to its file input.
export function acceptDrops(area, input) {
  area.addEventListener('dragover', (e) => { e.preventDefault(); area.classList.add('over'); });
  area.addEventListener('dragleave', () => area.classList.remove('over'));
  area.addEventListener('drop', (e) => {
    e.preventDefault();
    area.classList.remove('over');
    if (e.dataTransfer.files.length) {
      input.files = e.dataTransfer.files;
      input.dispatchEvent(new Event('change'));
    }
  });
}

async function main() {
  setUpTabs();
  fillSizes();
  const missing = whatIsMissing();
  if (missing.length) {
    $('unsupported').textContent = `This browser lacks ${missing.join(' and ')}, which this page needs. ` +
      'A current Chrome, Edge, Firefox or Safari has it.';
    $('unsupported').hidden = false;
    return;
  }
  const { loadEngine } = await import('./engine.js');
  const engine = await loadEngine();
  setUpConvert();
  setUpRecord(engine);
  setUpMovie();
  if ('serviceWorker' in navigator && !testMode) {
    navigator.serviceWorker.register('service-worker.js').catch(() => { /* works without */ });
  }
  window.brisklet.ready = true;
}

main().catch((err) => {
  $('unsupported').textContent = `The page could not start: ${err.message || err}`;
  $('unsupported').hidden = false;
});
