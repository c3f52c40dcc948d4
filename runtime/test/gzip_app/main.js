// Writes 1 MiB of numbered lines to standard output, gzipped unless the
// argument "plain" is given; the test reads the gzipped form with Debian's gzip.
'use strict';

const zlib = require('zlib');

const lines = [];
let size = 0;
for (let i = 0; size < 1024 * 1024; i++) {
  const line = `line ${i}: ${'abcdefghij'.slice(i % 10)}${i * 7919 % 1000003}\n`;
  lines.push(line);
  size += line.length;
}
const text = lines.join('');
const level = Number(process.argv[3] || 6);
process.stdout.write(process.argv[2] === 'plain' ? text : zlib.gzipSync(text, { level }));
