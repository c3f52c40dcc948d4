// sha256 and gzip of 100 MiB; run by crypto_zlib.sh under norvw and node
// alike. Prints one line per case: name, best of 3 in ms, and a check value
// (a digest or sizes) that must agree between the two.
'use strict';

const crypto = require('crypto');
const zlib = require('zlib');

const size = 100 * 1024 * 1024;
// Text with pseudo-random words: compresses about as well as logs do.
const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota', 'kappa', '\n'];
const data = Buffer.alloc(size);
let x = 1;
for (let at = 0; at < size;) {
  x ^= x << 13;
  x ^= x >>> 17;
  x ^= x << 5;
  const word = words[(x >>> 0) % words.length];
  at += data.write(word + ' ', at, 'latin1');
}

function best(name, fn) {
  let min = Infinity;
  let result;
  for (let i = 0; i < 3; i++) {
    const start = Date.now();
    result = fn();
    min = Math.min(min, Date.now() - start);
  }
  console.log(`${name.padEnd(34)} ${min.toFixed(0).padStart(6)} ms  (${result})`);
}

best('sha256 100 MiB, one update', () => crypto.createHash('sha256').update(data).digest('hex').slice(0, 16));
best('sha256 100 MiB, 64 KiB updates', () => {
  const hash = crypto.createHash('sha256');
  for (let at = 0; at < size; at += 65536) hash.update(data.subarray(at, at + 65536));
  return hash.digest('hex').slice(0, 16);
});
let gz;
best('gzipSync 100 MiB (level 6)', () => {
  gz = zlib.gzipSync(data);
  return `${(gz.length / size * 100).toFixed(1)}%`;
});
best('gunzipSync back to 100 MiB', () => zlib.gunzipSync(gz).length);
best('crc32 100 MiB', () => zlib.crc32(data));
