// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the damage in an MPEG-TS file and the place where its packets
// start on their grid again, on small files made here.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findDamage, findSyncPoint, packetLayout, PieceReader } from '../src/ts-sync.js';

// Bytes the same at every run, 0x47 among them now and then as in any data.
function randomBytes(n, seed) {
  let s = seed >>> 0;
  return new Uint8Array(n).map(() => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return s >>> 24; });
}
// count packets of stride bytes, the sync byte syncAt bytes in.
function packets(count, stride = 188, syncAt = 0) {
  const bytes = randomBytes(count * stride, 3);
  for (let k = 0; k < count; k++) bytes[k * stride + syncAt] = 0x47;
  return bytes;
}
const join = (...parts) => new Uint8Array(parts.flatMap((p) => [...p]));
const garbage = (n) => randomBytes(n, 9);
const reader = (bytes) => new PieceReader(new Blob([bytes]));

test('the packet layout is told from the first bytes', () => {
  assert.deepEqual(packetLayout(packets(2)), { stride: 188, syncAt: 0 });
  assert.deepEqual(packetLayout(packets(2, 204)), { stride: 204, syncAt: 0 });
  assert.deepEqual(packetLayout(packets(2, 192, 4)), { stride: 192, syncAt: 4 });
  assert.equal(packetLayout(new TextEncoder().encode('not a TS file'.repeat(40))), null);
});

// The damage found from packet 2 on, and where reading goes on: at the first
// packet that starts on a grid of its own after the last good packet start.
const cases = [
  { what: 'an intact file', bytes: () => packets(20), damage: -1 },
  // 40 bytes lost in packet 5: the packets after it stand 40 bytes early.
  { what: 'bytes lost', bytes: () => { const p = packets(20); return join(p.subarray(0, 5 * 188 + 60), p.subarray(5 * 188 + 100)); },
    damage: 6 * 188, resync: 6 * 188 - 40 },
  { what: 'packets overwritten', bytes: () => { const p = packets(20); p.set(garbage(3 * 188), 4 * 188); return p; },
    damage: 4 * 188, resync: 7 * 188 },
  { what: 'bytes put in', bytes: () => { const p = packets(30); return join(p.subarray(0, 10 * 188), garbage(3000), p.subarray(10 * 188)); },
    damage: 10 * 188, resync: 10 * 188 + 3000 },
  // So near the end that too few packets follow to be sure of one.
  { what: 'damage at the end', bytes: () => { const p = packets(10); p.set(garbage(188), 8 * 188); return p; },
    damage: 8 * 188, resync: -1 },
  { what: 'packets of 192 bytes', bytes: () => { const p = packets(20, 192, 4); p.set(garbage(192), 3 * 192); return p; },
    damage: 3 * 192, resync: 4 * 192, stride: 192, syncAt: 4 },
];
for (const c of cases) {
  test(`${c.what}: the damage and the place to go on from`, async () => {
    const r = reader(c.bytes());
    const layout = { stride: c.stride ?? 188, syncAt: c.syncAt ?? 0 };
    const damage = await findDamage(r, layout, 0, 2 * layout.stride + 5);
    assert.equal(damage, c.damage, 'damage');
    if (damage >= 0) assert.equal(await findSyncPoint(r, layout, damage - layout.stride + 1), c.resync, 'sync point');
  });
}

test('a part read from a later sync point has a grid of its own', async () => {
  const p = packets(20);
  p.set(garbage(188), 12 * 188);
  const r = reader(join(garbage(1000), p));
  assert.equal(await findDamage(r, { stride: 188, syncAt: 0 }, 1000, 1000), 1000 + 12 * 188);
});

test('a file larger than a piece is looked through piece by piece', async () => {
  const p = packets(2000);
  p.set(garbage(500), 1500 * 188 + 10);
  const r = reader(p);
  assert.equal(await findDamage(r, { stride: 188, syncAt: 0 }, 0, 0), 1501 * 188);
  assert.equal(await findSyncPoint(r, { stride: 188, syncAt: 0 }, 1500 * 188 + 1), 1503 * 188);
});
