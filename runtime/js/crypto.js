// crypto: hashes, HMACs, random values and PBKDF2 over the platform's own
// cryptography (the native half), with Node's argument checks and errors, and
// the web `crypto` object (getRandomValues, randomUUID, subtle.digest).
'use strict';

const binding = internalBinding('crypto');
const { Buffer } = require('buffer');
const { codes, makeNodeError, validateFunction, validateString, validateObject, validateBoolean } =
  require('internal/errors');

const ERR_CRYPTO_HASH_FINALIZED = codes.ERR_CRYPTO_HASH_FINALIZED ||
  makeNodeError('ERR_CRYPTO_HASH_FINALIZED', Error, 'Digest already called');
const ERR_CRYPTO_INVALID_DIGEST = codes.ERR_CRYPTO_INVALID_DIGEST ||
  makeNodeError('ERR_CRYPTO_INVALID_DIGEST', TypeError, (name) => `Invalid digest: ${name}`);
const ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH = codes.ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH ||
  makeNodeError('ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH', RangeError, 'Input buffers must have the same byte length');
const { ERR_INVALID_ARG_TYPE, ERR_OUT_OF_RANGE, ERR_INVALID_THIS } = codes;

const kMaxInt32 = 2 ** 31 - 1;
const kHashes = ['md5', 'sha1', 'sha256', 'sha384', 'sha512'];

let domException;
function DOMException(message, name) {
  if (!domException) domException = require('internal/dom_exception').DOMException;
  return new domException(message, name);
}

// The bytes of a typed array, DataView or ArrayBuffer as a Uint8Array over the same memory.
function bytesOf(value) {
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return new Uint8Array(value);
}

function isBufferSource(value) {
  return ArrayBuffer.isView(value) || value instanceof ArrayBuffer ||
    (typeof SharedArrayBuffer === 'function' && value instanceof SharedArrayBuffer);
}

function encodingOf(encoding) {
  return typeof encoding === 'string' && Buffer.isEncoding(encoding) ? encoding : 'utf8';
}

// Data for update(): a string in `encoding`, or any view of bytes.
function dataBytes(data, encoding, name) {
  if (typeof data === 'string') return Buffer.from(data, encodingOf(encoding));
  if (!ArrayBuffer.isView(data)) {
    throw new ERR_INVALID_ARG_TYPE(name, ['string', 'Buffer', 'TypedArray', 'DataView'], data);
  }
  return bytesOf(data);
}

const kBufferSources = ['string', 'ArrayBuffer', 'Buffer', 'TypedArray', 'DataView'];
// HMAC keys may also be key objects in Node, which are not here.
const kKeyTypes = [...kBufferSources, 'KeyObject', 'CryptoKey'];

// Keys, passwords and salts: strings, views or ArrayBuffers.
function keyBytes(value, name, encoding, types = kBufferSources) {
  if (typeof value === 'string') return Buffer.from(value, encodingOf(encoding));
  if (!isBufferSource(value)) throw new ERR_INVALID_ARG_TYPE(name, types, value);
  return bytesOf(value);
}

function output(bytes, encoding) {
  const buffer = Buffer.from(bytes);
  return encoding === undefined || encoding === 'buffer' || !Buffer.isEncoding(encoding)
    ? buffer : buffer.toString(encoding);
}

const kState = Symbol('kState');
const kOptions = Symbol('kOptions');

// Hash and Hmac are Transform streams, as in Node, but stream is loaded only
// when one is first used as a stream: most code calls update() and digest().
// Until then the stream entry points are accessors that bring it in, after
// which LazyTransform.prototype inherits from Transform.prototype; each
// object's stream state is made when first looked at.
function LazyTransform() {}
const kStreamEntryPoints = ['on', 'once', 'addListener', 'prependListener', 'prependOnceListener', 'off',
  'removeListener', 'removeAllListeners', 'emit', 'listeners', 'rawListeners', 'listenerCount', 'eventNames',
  'setMaxListeners', 'getMaxListeners', 'pipe', 'unpipe', 'write', 'end', 'read', 'setEncoding', 'pause', 'resume',
  'isPaused', 'destroy', 'cork', 'uncork', 'setDefaultEncoding', 'wrap', 'push', 'unshift', 'readable', 'writable',
  'destroyed', 'readableEnded', 'writableEnded', 'writableFinished', Symbol.asyncIterator];
let Transform;

function loadStream() {
  if (Transform) return;
  Transform = require('stream').Transform;
  for (const name of kStreamEntryPoints) delete LazyTransform.prototype[name];
  Object.setPrototypeOf(LazyTransform.prototype, Transform.prototype);
}

for (const name of kStreamEntryPoints) {
  Object.defineProperty(LazyTransform.prototype, name, {
    configurable: true,
    get() {
      loadStream();
      return this[name];
    },
    set(value) {
      loadStream();
      this[name] = value;
    },
  });
}

for (const name of ['_readableState', '_writableState']) {
  Object.defineProperty(LazyTransform.prototype, name, {
    configurable: true,
    enumerable: true,
    get() {
      loadStream();
      Transform.call(this, this[kOptions]);
      this._writableState.decodeStrings = false;
      return this[name];
    },
    set(value) {
      Object.defineProperty(this, name, { value, enumerable: true, configurable: true, writable: true });
    },
  });
}

LazyTransform.prototype._transform = function _transform(chunk, encoding, callback) {
  this.update(chunk, encoding);
  callback();
};

LazyTransform.prototype._flush = function _flush(callback) {
  this.push(this.digest());
  callback();
};

function Hash(algorithm, options) {
  if (!(this instanceof Hash)) return new Hash(algorithm, options);
  if (algorithm instanceof Hash) {
    if (algorithm[kState].finalized) throw new ERR_CRYPTO_HASH_FINALIZED();
    this[kState] = { handle: binding.hashCopy(algorithm[kState].handle), finalized: false };
    this[kOptions] = options;
    return;
  }
  validateString(algorithm, 'algorithm');
  if (options !== undefined && options !== null && typeof options === 'object' &&
      options.outputLength !== undefined) {
    throw new Error('error:030000B2:digital envelope routines::not XOF or invalid length');
  }
  const handle = binding.hashNew(algorithm);
  if (handle === null) throw new Error('Digest method not supported');
  this[kState] = { handle, finalized: false };
  this[kOptions] = options;
}
Object.setPrototypeOf(Hash.prototype, LazyTransform.prototype);
Object.setPrototypeOf(Hash, LazyTransform);

Hash.prototype.copy = function copy(options) {
  return new Hash(this, options);
};

Hash.prototype.update = function update(data, encoding) {
  const state = this[kState];
  if (state.finalized) throw new ERR_CRYPTO_HASH_FINALIZED();
  binding.hashUpdate(state.handle, dataBytes(data, encoding, 'data'));
  return this;
};

Hash.prototype.digest = function digest(encoding) {
  const state = this[kState];
  if (state.finalized) throw new ERR_CRYPTO_HASH_FINALIZED();
  state.finalized = true;
  return output(binding.hashDigest(state.handle), encoding);
};

function Hmac(algorithm, key, options) {
  if (!(this instanceof Hmac)) return new Hmac(algorithm, key, options);
  validateString(algorithm, 'hmac');
  const encoding = options && typeof options === 'object' ? options.encoding : undefined;
  const bytes = keyBytes(key, 'key', encoding, kKeyTypes);
  const handle = binding.hashNew(algorithm, bytes);
  if (handle === null) throw new ERR_CRYPTO_INVALID_DIGEST(algorithm);
  this[kState] = { handle, finalized: false };
  this[kOptions] = options;
}
Object.setPrototypeOf(Hmac.prototype, LazyTransform.prototype);
Object.setPrototypeOf(Hmac, LazyTransform);

Hmac.prototype.update = Hash.prototype.update;

// A spent HMAC gives an empty digest, as in Node.
Hmac.prototype.digest = function digest(encoding) {
  const state = this[kState];
  if (state.finalized) return output(new ArrayBuffer(0), encoding);
  state.finalized = true;
  return output(binding.hashDigest(state.handle), encoding);
};

function createHash(algorithm, options) {
  return new Hash(algorithm, options);
}

function createHmac(algorithm, key, options) {
  return new Hmac(algorithm, key, options);
}

// crypto.hash(algorithm, data, outputEncoding = 'hex'): a one-shot digest.
function hash(algorithm, data, outputEncoding = 'hex') {
  validateString(algorithm, 'algorithm');
  if (typeof data !== 'string' && !ArrayBuffer.isView(data)) {
    throw new ERR_INVALID_ARG_TYPE('input', ['string', 'Buffer', 'TypedArray', 'DataView'], data);
  }
  validateString(outputEncoding, 'outputEncoding');
  const handle = binding.hashNew(algorithm);
  if (handle === null) throw new Error('Digest method not supported');
  binding.hashUpdate(handle, dataBytes(data, 'utf8', 'data'));
  return output(binding.hashDigest(handle), outputEncoding);
}

function getHashes() {
  return kHashes.slice();
}

function validateSize(size, name, max) {
  if (typeof size !== 'number') throw new ERR_INVALID_ARG_TYPE(name, 'number', size);
  if (!(size >= 0 && size <= max)) throw new ERR_OUT_OF_RANGE(name, `>= 0 && <= ${max}`, size);
}

function validateInt32(value, name, min) {
  if (typeof value !== 'number') throw new ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isInteger(value)) throw new ERR_OUT_OF_RANGE(name, 'an integer', value);
  if (value < min || value > kMaxInt32) throw new ERR_OUT_OF_RANGE(name, `>= ${min} && <= ${kMaxInt32}`, value);
}

// Callbacks of the asynchronous forms run after the current job, as Node's
// run after its thread pool's work: never before the caller has returned.
function later(fn, ...args) {
  setImmediate(() => fn(...args));
}

function randomBytes(size, callback) {
  validateSize(size, 'size', kMaxInt32);
  if (callback !== undefined) validateFunction(callback, 'callback');
  const buffer = Buffer.allocUnsafe(Math.floor(size));
  if (callback === undefined) {
    binding.randomFill(buffer);
    return buffer;
  }
  later(() => {
    binding.randomFill(buffer);
    callback(null, buffer);
  });
}

function randomFillArguments(buf, offset, size) {
  if (!isBufferSource(buf)) {
    throw new ERR_INVALID_ARG_TYPE('buf', ['ArrayBuffer', 'ArrayBufferView'], buf);
  }
  const bytes = bytesOf(buf);
  const elementSize = ArrayBuffer.isView(buf) && buf.BYTES_PER_ELEMENT ? buf.BYTES_PER_ELEMENT : 1;
  if (typeof offset !== 'number') throw new ERR_INVALID_ARG_TYPE('offset', 'number', offset);
  offset *= elementSize;
  validateSize(offset, 'offset', bytes.length);
  if (size === undefined) size = bytes.length - offset;
  else {
    if (typeof size !== 'number') throw new ERR_INVALID_ARG_TYPE('size', 'number', size);
    size *= elementSize;
  }
  validateSize(size, 'size', bytes.length - offset);
  return bytes.subarray(offset, offset + size);
}

function randomFillSync(buf, offset = 0, size) {
  binding.randomFill(randomFillArguments(buf, offset, size));
  return buf;
}

function randomFill(buf, offset, size, callback) {
  if (typeof offset === 'function') {
    callback = offset;
    offset = 0;
    size = undefined;
  } else if (typeof size === 'function') {
    callback = size;
    size = undefined;
  }
  validateFunction(callback, 'callback');
  const bytes = randomFillArguments(buf, offset, size);
  later(() => {
    binding.randomFill(bytes);
    callback(null, buf);
  });
}

// randomInt draws 48-bit numbers from a cache of random bytes and rejects
// those past the largest multiple of the range, so every value is equally likely.
const kRandMax = 0xffffffffffff;
const randomCache = new Uint8Array(6 * 1024);
let randomCacheOffset = randomCache.length;

function random48() {
  if (randomCacheOffset === randomCache.length) {
    binding.randomFill(randomCache);
    randomCacheOffset = 0;
  }
  const c = randomCache;
  const o = randomCacheOffset;
  randomCacheOffset += 6;
  return ((c[o] * 0x100 + c[o + 1]) * 0x100 + c[o + 2]) * 0x1000000 +
    ((c[o + 3] << 16) | (c[o + 4] << 8) | c[o + 5]);
}

function randomInt(min, max, callback) {
  const minNotSpecified = typeof max === 'undefined' || typeof max === 'function';
  if (minNotSpecified) {
    callback = max;
    max = min;
    min = 0;
  }
  const isSync = typeof callback === 'undefined';
  if (!isSync) validateFunction(callback, 'callback');
  if (!Number.isSafeInteger(min)) throw new ERR_INVALID_ARG_TYPE('min', 'a safe integer', min);
  if (!Number.isSafeInteger(max)) throw new ERR_INVALID_ARG_TYPE('max', 'a safe integer', max);
  if (max <= min) {
    throw new ERR_OUT_OF_RANGE('max', `greater than the value of "min" (${min})`, max);
  }
  const range = max - min;
  if (!(range <= kRandMax)) {
    throw new ERR_OUT_OF_RANGE(`max${minNotSpecified ? '' : ' - min'}`, `<= ${kRandMax}`, range);
  }
  const limit = kRandMax - (kRandMax % range);
  const draw = () => {
    for (;;) {
      const x = random48();
      if (x < limit) return min + (x % range);
    }
  };
  if (isSync) return draw();
  // Node passes no error value here, unlike its other callbacks.
  later(() => callback(undefined, draw()));
}

const hex = [];
for (let i = 0; i < 256; i++) hex.push((i + 0x100).toString(16).slice(1));
const uuidBytes = new Uint8Array(16);

function randomUUID(options) {
  if (options !== undefined) validateObject(options, 'options');
  if (options && options.disableEntropyCache !== undefined) {
    validateBoolean(options.disableEntropyCache, 'options.disableEntropyCache');
  }
  binding.randomFill(uuidBytes);
  const b = uuidBytes;
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  return `${hex[b[0]]}${hex[b[1]]}${hex[b[2]]}${hex[b[3]]}-${hex[b[4]]}${hex[b[5]]}-` +
    `${hex[b[6]]}${hex[b[7]]}-${hex[b[8]]}${hex[b[9]]}-` +
    `${hex[b[10]]}${hex[b[11]]}${hex[b[12]]}${hex[b[13]]}${hex[b[14]]}${hex[b[15]]}`;
}

function pbkdf2Arguments(password, salt, iterations, keylen, digest) {
  const passwordBytes = keyBytes(password, 'password');
  const saltBytes = keyBytes(salt, 'salt');
  validateInt32(iterations, 'iterations', 1);
  validateInt32(keylen, 'keylen', 0);
  validateString(digest, 'digest');
  return [passwordBytes, saltBytes, iterations, keylen, digest];
}

function derive(args) {
  const key = binding.pbkdf2(...args);
  if (key === null) throw new ERR_CRYPTO_INVALID_DIGEST(args[4]);
  return Buffer.from(key);
}

function pbkdf2Sync(password, salt, iterations, keylen, digest) {
  return derive(pbkdf2Arguments(password, salt, iterations, keylen, digest));
}

function pbkdf2(password, salt, iterations, keylen, digest, callback) {
  if (typeof digest === 'function') {
    callback = digest;
    digest = undefined;
  }
  const args = pbkdf2Arguments(password, salt, iterations, keylen, digest);
  validateFunction(callback, 'callback');
  // An unknown digest is thrown at once, as Node does.
  if (binding.hashNew(digest) === null) throw new ERR_CRYPTO_INVALID_DIGEST(digest);
  // The key goes into a copy of the inputs taken now: the caller may reuse its buffers.
  args[0] = Buffer.from(args[0]);
  args[1] = Buffer.from(args[1]);
  later(() => callback(null, derive(args)));
}

function timingSafeEqual(buf1, buf2) {
  if (!isBufferSource(buf1)) {
    throw new ERR_INVALID_ARG_TYPE('buf1', ['ArrayBuffer', 'Buffer', 'TypedArray', 'DataView'], buf1);
  }
  if (!isBufferSource(buf2)) {
    throw new ERR_INVALID_ARG_TYPE('buf2', ['ArrayBuffer', 'Buffer', 'TypedArray', 'DataView'], buf2);
  }
  const a = bytesOf(buf1);
  const b = bytesOf(buf2);
  if (a.length !== b.length) throw new ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH();
  return binding.timingSafeEqual(a, b);
}

// The web side: Crypto, SubtleCrypto and the one webcrypto instance.
const kIllegal = Symbol('kIllegal');

function integerTypedArray(value) {
  return value instanceof Int8Array || value instanceof Uint8Array || value instanceof Uint8ClampedArray ||
    value instanceof Int16Array || value instanceof Uint16Array || value instanceof Int32Array ||
    value instanceof Uint32Array || value instanceof BigInt64Array || value instanceof BigUint64Array;
}

function getRandomValues(data) {
  if (!integerTypedArray(data)) {
    throw DOMException('The data argument must be an integer-type TypedArray', 'TypeMismatchError');
  }
  if (data.byteLength > 65536) {
    throw DOMException('The requested length exceeds 65,536 bytes', 'QuotaExceededError');
  }
  binding.randomFill(data);
  return data;
}

const digestNames = { 'sha-1': 'sha1', 'sha-256': 'sha256', 'sha-384': 'sha384', 'sha-512': 'sha512' };

class SubtleCrypto {
  constructor(key) {
    if (key !== kIllegal) throw new codes.ERR_ILLEGAL_CONSTRUCTOR();
  }

  async digest(algorithm, data) {
    if (!(this instanceof SubtleCrypto)) throw new ERR_INVALID_THIS('SubtleCrypto');
    const name = typeof algorithm === 'string' ? algorithm
      : algorithm !== null && typeof algorithm === 'object' ? algorithm.name : undefined;
    const digestName = typeof name === 'string' ? digestNames[name.toLowerCase()] : undefined;
    if (!isBufferSource(data)) {
      const error = new TypeError("Failed to execute 'digest' on 'SubtleCrypto': 2nd argument is not instance of " +
        'ArrayBuffer, Buffer, TypedArray, or DataView.');
      error.code = 'ERR_INVALID_ARG_TYPE';
      throw error;
    }
    if (digestName === undefined) throw DOMException('Unrecognized algorithm name', 'NotSupportedError');
    // The bytes are taken now, before the caller can change them.
    const handle = binding.hashNew(digestName);
    binding.hashUpdate(handle, bytesOf(data));
    return binding.hashDigest(handle);
  }
}

class Crypto {
  constructor(key) {
    if (key !== kIllegal) throw new codes.ERR_ILLEGAL_CONSTRUCTOR();
  }

  get subtle() {
    if (!(this instanceof Crypto)) throw new ERR_INVALID_THIS('Crypto');
    return subtle;
  }

  getRandomValues(array) {
    if (!(this instanceof Crypto)) throw new ERR_INVALID_THIS('Crypto');
    return getRandomValues(array);
  }

  randomUUID() {
    if (!(this instanceof Crypto)) throw new ERR_INVALID_THIS('Crypto');
    return randomUUID();
  }
}

Object.defineProperty(Crypto.prototype, Symbol.toStringTag, { value: 'Crypto', configurable: true });
Object.defineProperty(SubtleCrypto.prototype, Symbol.toStringTag, { value: 'SubtleCrypto', configurable: true });

const subtle = new SubtleCrypto(kIllegal);
const webcrypto = new Crypto(kIllegal);

module.exports = {
  createHash,
  createHmac,
  getHashes,
  hash,
  pbkdf2,
  pbkdf2Sync,
  randomBytes,
  randomFill,
  randomFillSync,
  randomInt,
  randomUUID,
  timingSafeEqual,
  Hash,
  Hmac,
  webcrypto,
  subtle,
  getRandomValues(array) {
    return webcrypto.getRandomValues(array);
  },
};
