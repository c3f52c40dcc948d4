// zlib: round trips of 10 MiB in every format and form, streams read by
// Debian's gzip and zlib's own, options, crc32, and Node's errors.
'use strict';

const { eq, throws } = require('./support/check');
const zlib = require('zlib');

// 10 MiB that compress somewhat: runs of text with pseudo-random bytes between.
function sample(size) {
  const out = Buffer.alloc(size);
  let x = 12345;
  const words = Buffer.from('the quick brown fox jumps over the lazy dog ');
  for (let i = 0; i < size;) {
    x = (x * 1103515245 + 12345) >>> 0;
    if (x & 0x100) {
      const n = Math.min(words.length, size - i);
      words.copy(out, i, 0, n);
      i += n;
    } else {
      out[i++] = x >>> 24;
    }
  }
  return out;
}
const big = sample(10 * 1024 * 1024);
const bigCrc = zlib.crc32(big);

const pairs = [
  ['deflate', 'inflate'], ['gzip', 'gunzip'], ['deflateRaw', 'inflateRaw'], ['gzip', 'unzip'], ['deflate', 'unzip'],
];
for (const [pack, unpack] of pairs) {
  const packed = zlib[`${pack}Sync`](big);
  const back = zlib[`${unpack}Sync`](packed);
  eq(packed.length < big.length && back.length === big.length && zlib.crc32(back) === bigCrc, true,
    `10 MiB through ${pack}Sync and ${unpack}Sync`);
}

// Streams whose bytes are fixed: written by gzip -9 -n and zlib's compress().
const gzipFixture = Buffer.from('1f8b0800000000000203f348cdc9c95728cf2fca4951e4020041e4a9b20d000000', 'hex');
eq(zlib.gunzipSync(gzipFixture).toString(), 'Hello world!\n', 'gunzip of a file made by gzip');
eq(zlib.unzipSync(gzipFixture).toString(), 'Hello world!\n', 'unzip of a file made by gzip');
const zlibFixture = Buffer.from('789ccb48cdc9c95728cf2fca4901001a0b045d', 'hex');
eq(zlib.inflateSync(zlibFixture).toString(), 'hello world', 'inflate of a zlib stream');
eq(zlib.inflateRawSync(zlibFixture.subarray(2, zlibFixture.length - 4)).toString(), 'hello world',
  'inflateRaw of its deflate data');
const gz = zlib.gzipSync('abc');
eq(gz[0] === 0x1f && gz[1] === 0x8b && gz[2] === 8, true, 'gzip output starts with the gzip header');
eq(zlib.deflateSync('abc')[0], 0x78, 'deflate output starts with a zlib header');

// Inputs: strings, views, ArrayBuffers; empty ones.
eq(zlib.inflateSync(zlib.deflateSync('h\u00e9llo')).toString(), 'h\u00e9llo', 'strings go in as UTF-8');
const view = new Uint8Array([0, 0x61, 0x62, 0x63, 0]).subarray(1, 4);
eq(zlib.gunzipSync(zlib.gzipSync(view)).toString(), 'abc', 'a view with an offset');
eq(zlib.gunzipSync(zlib.gzipSync(view).buffer.slice(0)).length > 0, true, 'an ArrayBuffer');
eq(zlib.inflateSync(zlib.deflateSync(Buffer.alloc(0))).length, 0, 'an empty input');
eq(Buffer.isBuffer(zlib.deflateSync('x')), true, 'results are Buffers');

// Several gzip members, zero padding after one.
const members = Buffer.concat([zlib.gzipSync('ab'), zlib.gzipSync('cd')]);
eq(zlib.gunzipSync(members).toString(), 'abcd', 'gunzip reads every member');
eq(zlib.unzipSync(members).toString(), 'abcd', 'unzip reads every member');
eq(zlib.gunzipSync(Buffer.concat([zlib.gzipSync('ab'), Buffer.alloc(3)])).toString(), 'ab', 'zero padding after gzip');
eq(zlib.inflateSync(Buffer.concat([zlib.deflateSync('ab'), Buffer.from('xx')])).toString(), 'ab',
  'bytes after a zlib stream are ignored');

// Options.
const text = Buffer.from('options '.repeat(1000));
for (const options of [{ level: 0 }, { level: 1 }, { level: 9 }, { windowBits: 8 }, { windowBits: 9, memLevel: 1 },
  { strategy: zlib.constants.Z_HUFFMAN_ONLY }, { strategy: zlib.constants.Z_RLE }, { chunkSize: 64 }]) {
  const shown = JSON.stringify(options);
  eq(zlib.inflateSync(zlib.deflateSync(text, options)).equals(text), true, `deflate ${shown}`);
  eq(zlib.inflateRawSync(zlib.deflateRawSync(text, options), options).equals(text), true, `deflateRaw ${shown}`);
}
eq(zlib.deflateSync(text, { level: 0 }).length > text.length, true, 'level 0 stores');
eq(zlib.deflateSync(text, { level: 9 }).length < 100, true, 'level 9 compresses');
const dictionary = Buffer.from('options ');
const withDictionary = zlib.deflateSync(text, { dictionary });
eq(zlib.inflateSync(withDictionary, { dictionary }).equals(text), true, 'a dictionary');
eq(zlib.inflateSync(zlib.deflateSync(text), { windowBits: 0 }).equals(text), true, 'inflate windowBits 0');
const partial = zlib.deflateSync(big.subarray(0, 100000)).subarray(0, 1000);
eq(zlib.inflateSync(partial, { finishFlush: zlib.constants.Z_SYNC_FLUSH }).length > 0, true,
  'finishFlush Z_SYNC_FLUSH reads a cut stream');

// Errors.
const zError = (code, errno, message) => ({ name: 'Error', code, errno, message });
throws(() => zlib.inflateSync(Buffer.from('hello')), zError('Z_DATA_ERROR', -3, 'incorrect header check'),
  'inflate of text');
throws(() => zlib.gunzipSync(Buffer.from('hello')), zError('Z_DATA_ERROR', -3, 'incorrect header check'),
  'gunzip of text');
throws(() => zlib.gunzipSync(Buffer.concat([zlib.gzipSync('ab'), Buffer.from('garbage')])),
  zError('Z_DATA_ERROR', -3, 'incorrect header check'), 'gunzip of a member and garbage');
throws(() => zlib.inflateSync(zlib.deflateSync('hello').subarray(0, 5)),
  zError('Z_BUF_ERROR', -5, 'unexpected end of file'), 'inflate of a cut stream');
throws(() => zlib.gunzipSync(Buffer.alloc(0)), zError('Z_BUF_ERROR', -5, 'unexpected end of file'),
  'gunzip of nothing');
throws(() => zlib.inflateRawSync(Buffer.from([0xff, 0xff])), zError('Z_DATA_ERROR', -3, 'invalid block type'),
  'inflateRaw of a bad block');
throws(() => zlib.inflateSync(withDictionary), zError('Z_NEED_DICT', 2, 'Missing dictionary'), 'missing dictionary');
throws(() => zlib.inflateSync(withDictionary, { dictionary: Buffer.from('other') }),
  zError('Z_NEED_DICT', 2, 'Bad dictionary'), 'wrong dictionary');
throws(() => zlib.deflateSync('x', { level: 10 }), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "options.level" is out of range. It must be >= -1 and <= 9. Received 10' }, 'level 10');
throws(() => zlib.deflateSync('x', { windowBits: 7 }), { code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "options.windowBits" is out of range. It must be >= 8 and <= 15. Received 7' },
'windowBits 7');
throws(() => zlib.deflateSync('x', { memLevel: 'high' }), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "options.memLevel" property must be of type number. Received type string (\'high\')' },
'memLevel text');
throws(() => zlib.deflateSync('x', { chunkSize: 10 }), { code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "options.chunkSize" is out of range. It must be >= 64. Received 10' }, 'chunkSize 10');
throws(() => zlib.deflateSync(5), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "buffer" argument must be of type string or an instance of Buffer, TypedArray, DataView, or ' +
    'ArrayBuffer. Received type number (5)' }, 'input of a number');
throws(() => zlib.inflateSync(zlib.deflateSync(text), { maxOutputLength: 100 }), { name: 'RangeError',
  code: 'ERR_BUFFER_TOO_LARGE', message: 'Cannot create a Buffer larger than 100 bytes' }, 'maxOutputLength');

// crc32.
eq(zlib.crc32('hello'), 907060870, 'crc32 of a string');
eq(zlib.crc32(Buffer.from('hello'), 5), 4277152246, 'crc32 continued from a value');
eq(zlib.crc32(Buffer.from('world'), zlib.crc32('hello ')), zlib.crc32('hello world'), 'crc32 in two pieces');
eq(zlib.crc32(''), 0, 'crc32 of nothing');
throws(() => zlib.crc32(5), { code: 'ERR_INVALID_ARG_TYPE' }, 'crc32 of a number');

eq(zlib.constants.Z_BEST_COMPRESSION + zlib.constants.GUNZIP + zlib.codes.Z_DATA_ERROR, 10, 'constants');
eq(zlib.codes[-3], 'Z_DATA_ERROR', 'codes by number');

// The callback and stream forms: asynchronous, same bytes. Their checks are
// printed at exit in name order: which finishes first is not fixed.
const pending = [];
function later(actual, expected, what) {
  pending.push([what, actual, expected]);
}
process.on('exit', () => {
  pending.sort((a, b) => (a[0] < b[0] ? -1 : 1));
  for (const [what, actual, expected] of pending) eq(actual, expected, what);
});
const order = [];
zlib.gzip(big, (error, packed) => {
  order.push('gzip callback');
  zlib.gunzip(packed, (error2, back) => {
    later(error === null && error2 === null && back.length === big.length && zlib.crc32(back) === bigCrc, true,
      '10 MiB through gzip and gunzip with callbacks');
  });
});
zlib.deflateRaw('abc', { level: 1 }, (error, packed) => {
  order.push('deflateRaw callback');
  later(zlib.inflateRawSync(packed).toString(), 'abc', 'callback with options');
});
zlib.inflate(Buffer.from('nope'), (error, result) => {
  order.push('inflate error');
  later(`${error.code} ${error.errno} ${error.message} ${result}`, 'Z_DATA_ERROR -3 incorrect header check undefined',
    'callback error');
});
throws(() => zlib.gzip('x'), { code: 'ERR_INVALID_ARG_TYPE' }, 'callback form without a callback');
order.push('sync');

function collect(stream, done) {
  const chunks = [];
  stream.on('data', (chunk) => chunks.push(chunk));
  stream.on('error', (error) => done(error));
  stream.on('end', () => done(null, Buffer.concat(chunks), chunks));
}

const gzipStream = zlib.createGzip({ level: 6 });
const gunzipStream = zlib.createGunzip();
gzipStream.pipe(gunzipStream);
collect(gunzipStream, (error, back) => {
  later(error === null && back.length === big.length && zlib.crc32(back) === bigCrc, true,
    '10 MiB through createGzip piped to createGunzip');
  later(gzipStream.bytesWritten, big.length, 'bytesWritten');
});
for (let at = 0; at < big.length; at += 1 << 20) gzipStream.write(big.subarray(at, at + (1 << 20)));
gzipStream.end();
later(gzipStream instanceof zlib.Gzip && gzipStream instanceof require('stream').Transform, true,
  'a Gzip is a Transform stream');

const small = zlib.createInflate({ chunkSize: 1024 });
collect(small, (error, back, chunks) => {
  later(back.length === 100000 && chunks.every((c) => c.length <= 1024), true, 'output in chunks of chunkSize');
});
small.end(zlib.deflateSync(Buffer.alloc(100000, 'z')));

const broken = zlib.createGunzip();
collect(broken, (error) => later(`${error.code} ${error.message}`, 'Z_DATA_ERROR incorrect header check',
  'a stream emits zlib errors'));
broken.end(Buffer.from('not gzip at all'));

const cut = zlib.createInflate();
collect(cut, (error) => later(`${error.code} ${error.message}`, 'Z_BUF_ERROR unexpected end of file',
  'a stream ending early'));
cut.end(zlib.deflateSync('hello world').subarray(0, 6));

const flushing = zlib.createDeflate();
const flushed = [];
flushing.on('data', (chunk) => flushed.push(chunk));
flushing.write('first part');
flushing.flush(() => {
  later(zlib.inflateSync(Buffer.concat(flushed), { finishFlush: zlib.constants.Z_SYNC_FLUSH }).toString(), 'first part',
    'flush() gives out what was written so far');
  flushing.end();
});

setTimeout(() => {
  later(order[0], 'sync', 'callbacks come after the caller has returned');
}, 0);
