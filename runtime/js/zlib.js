// zlib: deflate/inflate, gzip/gunzip, raw streams, unzip and crc32 on the
// zlib library (the native half), in Node's three forms: one-shot sync
// (`gzipSync`), callback (`gzip`) and stream (`createGzip`). The work runs on
// the loop's own thread; callbacks and stream output always come after the
// caller has returned, as with Node's thread pool.
'use strict';

const binding = internalBinding('zlib');
const { Buffer } = require('buffer');
const { codes: errorCodes, validateFunction } = require('internal/errors');

const { ERR_INVALID_ARG_TYPE, ERR_OUT_OF_RANGE } = errorCodes;

const constants = {
  Z_NO_FLUSH: 0, Z_PARTIAL_FLUSH: 1, Z_SYNC_FLUSH: 2, Z_FULL_FLUSH: 3, Z_FINISH: 4, Z_BLOCK: 5,
  Z_OK: 0, Z_STREAM_END: 1, Z_NEED_DICT: 2, Z_ERRNO: -1, Z_STREAM_ERROR: -2, Z_DATA_ERROR: -3,
  Z_MEM_ERROR: -4, Z_BUF_ERROR: -5, Z_VERSION_ERROR: -6,
  Z_NO_COMPRESSION: 0, Z_BEST_SPEED: 1, Z_BEST_COMPRESSION: 9, Z_DEFAULT_COMPRESSION: -1,
  Z_FILTERED: 1, Z_HUFFMAN_ONLY: 2, Z_RLE: 3, Z_FIXED: 4, Z_DEFAULT_STRATEGY: 0, ZLIB_VERNUM: binding.ZLIB_VERNUM,
  DEFLATE: 1, INFLATE: 2, GZIP: 3, GUNZIP: 4, DEFLATERAW: 5, INFLATERAW: 6, UNZIP: 7,
  Z_MIN_WINDOWBITS: 8, Z_MAX_WINDOWBITS: 15, Z_DEFAULT_WINDOWBITS: 15,
  Z_MIN_CHUNK: 64, Z_MAX_CHUNK: Infinity, Z_DEFAULT_CHUNK: 16 * 1024,
  Z_MIN_MEMLEVEL: 1, Z_MAX_MEMLEVEL: 9, Z_DEFAULT_MEMLEVEL: 8,
  Z_MIN_LEVEL: -1, Z_MAX_LEVEL: 9, Z_DEFAULT_LEVEL: -1,
};
Object.freeze(constants);

// Status numbers to names and back, as zlib.codes.
const codes = {
  Z_OK: 0, Z_STREAM_END: 1, Z_NEED_DICT: 2, Z_ERRNO: -1, Z_STREAM_ERROR: -2, Z_DATA_ERROR: -3,
  Z_MEM_ERROR: -4, Z_BUF_ERROR: -5, Z_VERSION_ERROR: -6,
};
for (const name of Object.keys(codes)) codes[codes[name]] = name;
Object.freeze(codes);

const { DEFLATE, INFLATE, GZIP, GUNZIP, DEFLATERAW, INFLATERAW, UNZIP, Z_FINISH, Z_NO_FLUSH } = constants;

const kMaxLength = 2 ** 32;
const kEmpty = new Uint8Array(0);

function zlibError(message, status) {
  const error = new Error(message);
  error.errno = status;
  error.code = codes[status];
  return error;
}

// Node's checkRangesOrGetDefault: undefined or NaN gives the default.
function rangeOrDefault(value, name, lower, upper, def) {
  if (value === undefined || Number.isNaN(value)) return def;
  if (typeof value !== 'number') throw new ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isFinite(value)) throw new ERR_OUT_OF_RANGE(name, 'a finite number', value);
  if (value < lower || value > upper) throw new ERR_OUT_OF_RANGE(name, `>= ${lower} and <= ${upper}`, value);
  return value;
}

function isBufferSource(value) {
  return ArrayBuffer.isView(value) || value instanceof ArrayBuffer;
}

function bytesOf(value) {
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return new Uint8Array(value);
}

// The checked settings of a stream or one-shot call.
function settings(opts, mode) {
  if (opts === null || opts === undefined) opts = {};
  const chunkSize = opts.chunkSize === undefined || Number.isNaN(opts.chunkSize)
    ? constants.Z_DEFAULT_CHUNK : opts.chunkSize;
  if (typeof chunkSize !== 'number') throw new ERR_INVALID_ARG_TYPE('options.chunkSize', 'number', chunkSize);
  if (!Number.isFinite(chunkSize)) throw new ERR_OUT_OF_RANGE('options.chunkSize', 'a finite number', chunkSize);
  if (chunkSize < constants.Z_MIN_CHUNK) {
    throw new ERR_OUT_OF_RANGE('options.chunkSize', `>= ${constants.Z_MIN_CHUNK}`, chunkSize);
  }
  const flush = rangeOrDefault(opts.flush, 'options.flush', 0, 5, Z_NO_FLUSH);
  const finishFlush = rangeOrDefault(opts.finishFlush, 'options.finishFlush', 0, 5, Z_FINISH);
  let windowBits;
  // Inflating may take the window size from the stream's header.
  if ((mode === INFLATE || mode === GUNZIP || mode === UNZIP) && opts.windowBits === 0) {
    windowBits = 0;
  } else {
    windowBits = rangeOrDefault(opts.windowBits, 'options.windowBits', 8, 15, 15);
  }
  const level = rangeOrDefault(opts.level, 'options.level', -1, 9, -1);
  const memLevel = rangeOrDefault(opts.memLevel, 'options.memLevel', 1, 9, 8);
  const strategy = rangeOrDefault(opts.strategy, 'options.strategy', 0, 4, 0);
  let dictionary = opts.dictionary;
  if (dictionary !== undefined) {
    if (!isBufferSource(dictionary)) {
      throw new ERR_INVALID_ARG_TYPE('options.dictionary', ['Buffer', 'TypedArray', 'DataView', 'ArrayBuffer'],
        dictionary);
    }
    dictionary = bytesOf(dictionary);
  }
  let maxOutputLength = opts.maxOutputLength;
  if (maxOutputLength === undefined) maxOutputLength = kMaxLength;
  else maxOutputLength = rangeOrDefault(maxOutputLength, 'options.maxOutputLength', 1, kMaxLength, kMaxLength);
  return { chunkSize, flush, finishFlush, windowBits, level, memLevel, strategy, dictionary, maxOutputLength };
}

function newHandle(mode, s) {
  return binding.zlibNew(mode, s.level, s.windowBits, s.memLevel, s.strategy, s.dictionary);
}

function tooLarge(max) {
  const error = new RangeError(`Cannot create a Buffer larger than ${max} bytes`);
  error.code = 'ERR_BUFFER_TOO_LARGE';
  return error;
}

// One call into zlib: the output as a Buffer, or the error Node would report.
function runZlib(handle, input, flush, inflating) {
  const [status, out, message] = binding.zlibProcess(handle, input, flush);
  if (status < 0 || status === constants.Z_NEED_DICT) return { error: zlibError(message, status) };
  // Inflating to the end of the input without reaching the stream's end.
  if (inflating && flush === Z_FINISH && status === 0) {
    return { error: zlibError('unexpected end of file', constants.Z_BUF_ERROR) };
  }
  return { output: Buffer.from(out) };
}

function inputBuffer(buffer) {
  if (typeof buffer === 'string') return Buffer.from(buffer);
  if (!isBufferSource(buffer)) {
    throw new ERR_INVALID_ARG_TYPE('buffer', ['string', 'Buffer', 'TypedArray', 'DataView', 'ArrayBuffer'], buffer);
  }
  return bytesOf(buffer);
}

function isInflating(mode) {
  return mode === INFLATE || mode === GUNZIP || mode === INFLATERAW || mode === UNZIP;
}

function bufferSync(mode, buffer, opts) {
  const input = inputBuffer(buffer);
  const s = settings(opts, mode);
  const handle = newHandle(mode, s);
  try {
    const result = runZlib(handle, input, s.finishFlush, isInflating(mode));
    if (result.error) throw result.error;
    if (result.output.length > s.maxOutputLength) throw tooLarge(s.maxOutputLength);
    return result.output;
  } finally {
    binding.zlibClose(handle);
  }
}

function bufferAsync(mode, buffer, opts, callback) {
  if (typeof opts === 'function') {
    callback = opts;
    opts = {};
  }
  validateFunction(callback, 'callback');
  const input = inputBuffer(buffer);
  const s = settings(opts, mode);
  const handle = newHandle(mode, s);
  // The input is read later: copy what the caller may change meanwhile.
  const copy = Buffer.from(input);
  setImmediate(() => {
    let result;
    try {
      result = runZlib(handle, copy, s.finishFlush, isInflating(mode));
      if (!result.error && result.output.length > s.maxOutputLength) result = { error: tooLarge(s.maxOutputLength) };
    } finally {
      binding.zlibClose(handle);
    }
    if (result.error) callback(result.error);
    else callback(null, result.output);
  });
}

const kFlushFlag = Symbol('kFlushFlag');
const kError = Symbol('kError');

// The native stream behind a zlib object, as Node's `_handle`: packages such
// as minizlib call close() on it and replace it around _processChunk.
class ZlibHandle {
  constructor(native) {
    this.native = native;
  }

  close() {
    binding.zlibClose(this.native);
  }

  reset() {
    binding.zlibReset(this.native);
  }

  params(level, strategy) {
    binding.zlibParams(this.native, level, strategy);
  }
}

function closeHandle(engine) {
  if (!engine._handle) return;
  engine._handle.close();
  engine._handle = null;
}

function zlibAssert(value) {
  if (!value) throw new errorCodes.ERR_INTERNAL_ASSERTION('zlib binding closed');
}

// Node's stream classes are plain functions callable without `new`, so that
// `zlib.Gzip()`, `class X extends zlib.Gzip` and util.inherits all work. The
// stream module is loaded, and the prototypes linked to Transform, on first use.
const zlibPrototype = {};
let Transform;

function linkStream() {
  if (Transform) return;
  Transform = require('stream').Transform;
  Object.setPrototypeOf(zlibPrototype, Transform.prototype);
}

function initZlib(self, opts, mode) {
  linkStream();
  const s = settings(opts, mode);
  Transform.call(self, { autoDestroy: true, ...(opts || {}) });
  self._mode = mode;
  self._settings = s;
  self._hadError = false;
  self._handle = new ZlibHandle(newHandle(mode, s));
  self._defaultFlushFlag = s.flush;
  self._finishFlushFlag = s.finishFlush;
  self._defaultFullFlushFlag = constants.Z_FULL_FLUSH;
  self._chunkSize = s.chunkSize;
  self._maxOutputLength = s.maxOutputLength;
  self._level = s.level;
  self._strategy = s.strategy;
  self._outputLength = 0;
  self.bytesWritten = 0;
}

Object.defineProperty(zlibPrototype, '_closed', {
  configurable: true,
  enumerable: true,
  get() {
    return !this._handle;
  },
});

// _processChunk(chunk, flush, callback) runs on the loop; without a callback
// it runs now and returns the output, as minizlib relies on.
zlibPrototype._processChunk = function _processChunk(chunk, flushFlag, cb) {
  if (typeof cb === 'function') processChunk(this, chunk, flushFlag, cb);
  else return processChunkSync(this, chunk, flushFlag);
};

function splitOutput(self, out) {
  const pieces = [];
  for (let at = 0; at < out.length; at += self._chunkSize) {
    pieces.push(out.subarray(at, Math.min(at + self._chunkSize, out.length)));
  }
  return pieces;
}

function processChunkSync(self, chunk, flushFlag) {
  let error;
  self.on('error', function onError(er) {
    error = er;
  });
  const handle = self._handle;
  const result = runZlib(handle.native, chunk, flushFlag, isInflating(self._mode));
  if (result.error) {
    self.destroy(result.error);
    self[kError] = result.error;
    throw result.error;
  }
  if (error) throw error;
  const out = result.output;
  if (out.length > self._maxOutputLength) {
    closeHandle(self);
    throw tooLarge(self._maxOutputLength);
  }
  self.bytesWritten = chunk.byteLength;
  closeHandle(self);
  if (out.length === 0) return Buffer.alloc(0);
  const buffers = splitOutput(self, out);
  return buffers.length === 1 ? buffers[0] : Buffer.concat(buffers, out.length);
}

function processChunk(self, chunk, flushFlag, callback) {
  // After the caller's turn, as Node's thread pool answers.
  setImmediate(() => {
    if (!self._handle) {
      callback();
      return;
    }
    const result = runZlib(self._handle.native, chunk, flushFlag, isInflating(self._mode));
    if (result.error) {
      self._hadError = true;
      closeHandle(self);
      callback(result.error);
      return;
    }
    self.bytesWritten += chunk.byteLength;
    const out = result.output;
    self._outputLength += out.length;
    if (self._outputLength > self._maxOutputLength) {
      closeHandle(self);
      callback(tooLarge(self._maxOutputLength));
      return;
    }
    for (const piece of splitOutput(self, out)) self.push(piece);
    callback();
  });
}

zlibPrototype._transform = function _transform(chunk, encoding, callback) {
  let flushFlag = this._defaultFlushFlag;
  // flush() writes an empty chunk that carries its kind.
  if (chunk !== null && typeof chunk === 'object' && typeof chunk[kFlushFlag] === 'number') {
    flushFlag = chunk[kFlushFlag];
  }
  const input = typeof chunk === 'string' ? Buffer.from(chunk, encoding) : bytesOf(chunk);
  processChunk(this, input, flushFlag, callback);
};

zlibPrototype._flush = function _flush(callback) {
  processChunk(this, kEmpty, this._finishFlushFlag, (error) => {
    closeHandle(this);
    callback(error);
  });
};

zlibPrototype._destroy = function _destroy(error, callback) {
  closeHandle(this);
  callback(error);
};

zlibPrototype.close = function close(callback) {
  if (callback) require('stream').finished(this, callback);
  this.destroy();
};

zlibPrototype.reset = function reset() {
  zlibAssert(this._handle);
  return this._handle.reset();
};

// flush([kind], callback): output so far, with `kind` (Z_FULL_FLUSH by default).
zlibPrototype.flush = function flush(kind, callback) {
  if (typeof kind === 'function' || (kind === undefined && !callback)) {
    callback = kind;
    kind = this._defaultFullFlushFlag;
  }
  if (this.writableFinished) {
    if (callback) process.nextTick(callback);
  } else if (this.writableEnded) {
    if (callback) this.once('end', callback);
  } else {
    const marker = Buffer.alloc(0);
    marker[kFlushFlag] = kind;
    this.write(marker, '', callback);
  }
};

zlibPrototype.params = function params(level, strategy, callback) {
  rangeOrDefault(level, 'level', -1, 9, -1);
  rangeOrDefault(strategy, 'strategy', 0, 4, 0);
  if (this._level !== level || this._strategy !== strategy) {
    this.flush(constants.Z_SYNC_FLUSH, () => {
      zlibAssert(this._handle);
      this._handle.params(level, strategy);
      if (!this.destroyed) {
        this._level = level;
        this._strategy = strategy;
        if (callback) callback();
      }
    });
  } else {
    process.nextTick(callback);
  }
};

function zlibClass(name, mode) {
  const Class = {
    [name]: function (opts) {
      if (!(this instanceof Class)) return new Class(opts);
      initZlib(this, opts, mode);
    },
  }[name];
  Object.setPrototypeOf(Class.prototype, zlibPrototype);
  return Class;
}

const Deflate = zlibClass('Deflate', DEFLATE);
const Inflate = zlibClass('Inflate', INFLATE);
const Gzip = zlibClass('Gzip', GZIP);
const Gunzip = zlibClass('Gunzip', GUNZIP);
const DeflateRaw = zlibClass('DeflateRaw', DEFLATERAW);
const InflateRaw = zlibClass('InflateRaw', INFLATERAW);
const Unzip = zlibClass('Unzip', UNZIP);

function crc32(data, value = 0) {
  if (typeof data !== 'string' && !ArrayBuffer.isView(data)) {
    throw new ERR_INVALID_ARG_TYPE('data', ['string', 'Buffer', 'TypedArray', 'DataView'], data);
  }
  if (typeof value !== 'number') throw new ERR_INVALID_ARG_TYPE('value', 'number', value);
  if (!Number.isInteger(value)) throw new ERR_OUT_OF_RANGE('value', 'an integer', value);
  if (value < 0 || value > 0xffffffff) throw new ERR_OUT_OF_RANGE('value', '>= 0 && <= 4294967295', value);
  return binding.crc32(typeof data === 'string' ? Buffer.from(data) : bytesOf(data), value);
}

function forms(mode) {
  return [
    (buffer, opts, callback) => bufferAsync(mode, buffer, opts, callback),
    (buffer, opts) => bufferSync(mode, buffer, opts),
  ];
}

const [deflate, deflateSync] = forms(DEFLATE);
const [inflate, inflateSync] = forms(INFLATE);
const [gzip, gzipSync] = forms(GZIP);
const [gunzip, gunzipSync] = forms(GUNZIP);
const [deflateRaw, deflateRawSync] = forms(DEFLATERAW);
const [inflateRaw, inflateRawSync] = forms(INFLATERAW);
const [unzip, unzipSync] = forms(UNZIP);

module.exports = {
  crc32,
  Deflate, Inflate, Gzip, Gunzip, DeflateRaw, InflateRaw, Unzip,
  deflate, deflateSync, gzip, gzipSync, deflateRaw, deflateRawSync, unzip, unzipSync,
  inflate, inflateSync, gunzip, gunzipSync, inflateRaw, inflateRawSync,
  createDeflate: (opts) => new Deflate(opts),
  createInflate: (opts) => new Inflate(opts),
  createDeflateRaw: (opts) => new DeflateRaw(opts),
  createInflateRaw: (opts) => new InflateRaw(opts),
  createGzip: (opts) => new Gzip(opts),
  createGunzip: (opts) => new Gunzip(opts),
  createUnzip: (opts) => new Unzip(opts),
  constants,
  codes,
};
// Node keeps the constants on the module itself too, not enumerable.
for (const name of Object.keys(constants)) {
  Object.defineProperty(module.exports, name, { value: constants[name], enumerable: false });
}
