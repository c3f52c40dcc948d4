// zlib: the class internals that minizlib (node-tar, npm) drives directly:
// synchronous _processChunk with the native handle's close() and
// Buffer.concat stubbed out, params() through a replaced flush(), reset(),
// close(), bytesWritten, and the classes called without `new` or extended.
'use strict';

const { eq, throws } = require('./support/check');
const zlib = require('zlib');
const util = require('util');
const { Transform } = require('stream');
const { Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_FINISH } = zlib.constants;

// One write as minizlib makes it: the engine must survive _processChunk,
// which closes the native handle and concatenates its output pieces.
function write(engine, chunk, flushFlag) {
  const nativeHandle = engine._handle;
  const originalNativeClose = nativeHandle.close;
  nativeHandle.close = () => {};
  const originalClose = engine.close;
  engine.close = () => {};
  const concat = Buffer.concat;
  Buffer.concat = (list) => list;
  try {
    const result = engine._processChunk(chunk, flushFlag);
    // The listener _processChunk adds stays after an error, to take the engine's 'error' event.
    engine.removeAllListeners('error');
    return result;
  } finally {
    Buffer.concat = concat;
    engine._handle = nativeHandle;
    nativeHandle.close = originalNativeClose;
    engine.close = originalClose;
  }
}

function bytesOf(result) {
  return Array.isArray(result) ? Buffer.concat(result.map((piece) => Buffer.from(piece))) : Buffer.from(result);
}

const text = Buffer.from('minizlib writes through the sync path. '.repeat(2000));

// Round trips in every pairing minizlib offers, in pieces, with flushes between.
const pairs = [['Gzip', 'Gunzip'], ['Gzip', 'Unzip'], ['Deflate', 'Inflate'], ['Deflate', 'Unzip'],
  ['DeflateRaw', 'InflateRaw']];
for (const [Pack, Unpack] of pairs) {
  const packer = new zlib[Pack]({ flush: Z_NO_FLUSH, finishFlush: Z_FINISH, chunkSize: 256 });
  const packed = [];
  for (let at = 0; at < text.length; at += 7000) {
    packed.push(bytesOf(write(packer, text.subarray(at, at + 7000), Z_NO_FLUSH)));
    packed.push(bytesOf(write(packer, Buffer.alloc(0), Z_FULL_FLUSH)));
  }
  const last = write(packer, Buffer.alloc(0), Z_FINISH);
  packed.push(bytesOf(last));
  const whole = Buffer.concat(packed);
  const unpacker = new zlib[Unpack]({ chunkSize: 1024 });
  const pieces = [];
  let arrays = 0;
  for (let at = 0; at < whole.length; at += 500) {
    const result = write(unpacker, whole.subarray(at, at + 500), Z_NO_FLUSH);
    if (Array.isArray(result)) arrays++;
    pieces.push(bytesOf(result));
  }
  pieces.push(bytesOf(write(unpacker, Buffer.alloc(0), Z_FINISH)));
  eq(Buffer.concat(pieces).equals(text) && arrays > 0, true, `${Pack} to ${Unpack} through sync _processChunk`);
  eq(packer.bytesWritten, 0, `${Pack}: bytesWritten counts the last sync call`);
}

// Without the stubs: one Buffer back, and the engine's handle closed after.
const plain = zlib.Deflate();
const once = plain._processChunk(Buffer.from('once'), Z_FINISH);
eq(`${Buffer.isBuffer(once)} ${zlib.inflateSync(once)} ${plain._closed} ${plain._handle} ${plain.bytesWritten}`,
  'true once true null 4', 'sync _processChunk closes the handle as it returns');
eq(zlib.Inflate()._processChunk(Buffer.alloc(0), Z_NO_FLUSH).length, 0, 'no output is an empty Buffer');

// Errors throw from the sync call; the engine is destroyed with them.
const bad = new zlib.Gunzip();
let caught;
try {
  write(bad, Buffer.from('not gzip at all'), Z_NO_FLUSH);
} catch (error) {
  caught = error;
}
eq(`${caught.code} ${caught.errno} ${caught.message} ${bad.destroyed}`, 'Z_DATA_ERROR -3 incorrect header check true',
  'a data error throws from sync _processChunk');
const short = new zlib.Inflate();
write(short, zlib.deflateSync('hello').subarray(0, 5), Z_NO_FLUSH);
throws(() => write(short, Buffer.alloc(0), Z_FINISH), { code: 'Z_BUF_ERROR', message: 'unexpected end of file' },
  'finishing early in the sync path');
const limited = new zlib.Inflate({ maxOutputLength: 100 });
throws(() => write(limited, zlib.deflateSync(Buffer.alloc(1000)), Z_FINISH),
  { code: 'ERR_BUFFER_TOO_LARGE', name: 'RangeError' }, 'maxOutputLength in the sync path');

// params(): minizlib swaps in a synchronous flush() and calls params() without a callback.
const tuned = new zlib.Deflate({ level: 1 });
const tunedOut = [bytesOf(write(tuned, text.subarray(0, 1000), Z_NO_FLUSH))];
const flushes = [];
const originalFlush = tuned.flush;
tuned.flush = (kind, callback) => {
  flushes.push(kind);
  tunedOut.push(bytesOf(write(tuned, Buffer.alloc(0), kind)));
  callback();
};
tuned.params(9, zlib.constants.Z_FILTERED);
tuned.flush = originalFlush;
tunedOut.push(bytesOf(write(tuned, text.subarray(1000), Z_FINISH)));
eq(`${flushes} ${tuned._level} ${tuned._strategy}`, `${Z_SYNC_FLUSH} 9 1`, 'params() flushes with Z_SYNC_FLUSH first');
eq(zlib.inflateSync(Buffer.concat(tunedOut)).equals(text), true, 'output across params() inflates whole');
throws(() => tuned.params(10, 0), { code: 'ERR_OUT_OF_RANGE', name: 'RangeError' }, 'params() checks the level');
throws(() => tuned.params(1, 5), { code: 'ERR_OUT_OF_RANGE', name: 'RangeError' }, 'params() checks the strategy');

// reset() starts a new stream; on a closed engine it asserts.
const again = new zlib.Deflate();
write(again, Buffer.from('thrown away'), Z_NO_FLUSH);
again.reset();
eq(zlib.inflateSync(bytesOf(write(again, Buffer.from('kept'), Z_FINISH))).toString(), 'kept',
  'reset() starts the stream over');
const closed = new zlib.Gzip();
closed.close();
throws(() => closed.reset(), { code: 'ERR_INTERNAL_ASSERTION', name: 'Error' }, 'reset() after close()');

// minizlib's constants come from zlib.constants.
eq(typeof zlib.constants.ZLIB_VERNUM === 'number' && zlib.constants.ZLIB_VERNUM >= 0x1280, true,
  'constants.ZLIB_VERNUM is the linked zlib version');
eq(`${zlib.Z_FINISH} ${zlib.DEFLATE} ${Object.keys(zlib).includes('Z_FINISH')}`, '4 1 false',
  'constants also sit on the module, hidden');

// The classes called without `new`, extended by classes and by util.inherits.
const names = ['Gzip', 'Gunzip', 'Deflate', 'Inflate', 'DeflateRaw', 'InflateRaw', 'Unzip'];
eq(names.map((name) => {
  const made = zlib[name]();
  return made instanceof zlib[name] && made instanceof Transform && made.constructor === zlib[name];
}).join(), names.map(() => true).join(), 'every class works without new');
class Counting extends zlib.Gzip {
  count() {
    return 'counted';
  }
}
const counting = new Counting({ level: 1 });
eq(`${counting.count()} ${counting instanceof zlib.Gzip} ${counting instanceof Transform}`, 'counted true true',
  'a class extending zlib.Gzip');
function OldStyle(opts) {
  zlib.Inflate.call(this, opts);
}
util.inherits(OldStyle, zlib.Inflate);
const old = new OldStyle();
eq(zlib.inflateSync(zlib.deflateSync('x')).toString() === 'x' && old instanceof zlib.Inflate && old._handle !== null,
  true, 'util.inherits from zlib.Inflate');

// close(callback) calls back once the stream has closed; flush() on an ended stream waits for 'end'.
const closing = zlib.createDeflate();
closing.close(() => eq(closing.destroyed, true, 'close(callback) calls back'));
const ending = zlib.createGzip();
ending.resume();
ending.end('data');
ending.flush(() => eq(ending.readableEnded, true, "flush() after end() calls back on 'end'"));
const streamed = zlib.createDeflate();
const streamedOut = [];
streamed.on('data', (chunk) => streamedOut.push(chunk));
streamed.write('a');
streamed.flush(Z_SYNC_FLUSH);
streamed.write('b');
streamed.flush(() => {
  eq(zlib.inflateSync(Buffer.concat(streamedOut), { finishFlush: Z_SYNC_FLUSH }).toString(), 'ab',
    'flush() between writes keeps their order');
  streamed.end();
});
