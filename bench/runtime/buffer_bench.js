// Buffer text conversions and stream throughput on 100 MiB; run by buffer.sh
// under norvw and node alike. Prints one line per case: name, best of 3 in ms.
'use strict';

const { PassThrough, Writable } = require('stream');

const size = 100 * 1024 * 1024;
const ascii = Buffer.alloc(size, 'abcdefghijklmnopqrstuvwxyz0123456789\n');
const mixed = Buffer.alloc(size, 'añ✓€ text ');  // 16-byte pattern: whole characters
const asciiText = ascii.toString();
const base64 = ascii.toString('base64');

function best(name, fn) {
  let min = Infinity;
  let result;
  for (let i = 0; i < 3; i++) {
    const start = Date.now();
    result = fn();
    min = Math.min(min, Date.now() - start);
  }
  console.log(`${name.padEnd(32)} ${min.toFixed(0).padStart(6)} ms  (${result})`);
}

async function streamed() {
  const chunk = Buffer.alloc(64 * 1024, 'x');
  let total = 0;
  const start = Date.now();
  const source = new PassThrough();
  const sink = new Writable({
    write(c, e, cb) {
      total += c.length;
      cb();
    },
  });
  source.pipe(sink);
  for (let sent = 0; sent < size; sent += chunk.length) {
    if (!source.write(chunk)) await new Promise((resolve) => source.once('drain', resolve));
  }
  source.end();
  await new Promise((resolve) => sink.on('finish', resolve));
  console.log(`${'stream 64 KiB chunks, pipe'.padEnd(32)} ${String(Date.now() - start).padStart(6)} ms  (${total})`);
}

best('utf8 decode, ASCII', () => ascii.toString().length);
best('utf8 decode, non-ASCII', () => mixed.toString().length);
best('utf8 encode, ASCII', () => Buffer.from(asciiText).length);
best('latin1 decode', () => ascii.toString('latin1').length);
best('base64 encode', () => ascii.toString('base64').length);
best('base64 decode', () => Buffer.from(base64, 'base64').length);
best('hex encode', () => ascii.toString('hex').length);
best('indexOf, miss', () => ascii.indexOf('zzz'));
streamed();
