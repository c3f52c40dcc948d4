// Buffer: the `buffer` package (built in at build time) with Node's argument
// checks and messages where scripts see them, and the text encodings done by
// the native half so that large inputs convert at native speed.
'use strict';

const binding = internalBinding('buffer');
const base = require('internal/deps/buffer');
const { codes, makeNodeError } = require('internal/errors');
const { DOMException } = require('internal/dom_exception');

const { ERR_INVALID_ARG_TYPE, ERR_OUT_OF_RANGE, ERR_UNKNOWN_ENCODING } = codes;
const ERR_BUFFER_OUT_OF_BOUNDS = codes.ERR_BUFFER_OUT_OF_BOUNDS ||
  makeNodeError('ERR_BUFFER_OUT_OF_BOUNDS', RangeError, (name) =>
    (name ? `"${name}" is outside of buffer bounds` : 'Attempt to access memory outside buffer bounds'));
const ERR_MISSING_ARGS = codes.ERR_MISSING_ARGS;

const { Buffer, SlowBuffer } = base;
const proto = Buffer.prototype;
const kMaxLength = 2 ** 32;
const kStringMaxLength = 2 ** 30 - 25;
const INSPECT_MAX_BYTES = 50;

// The native half numbers the encodings in this order.
const UTF8 = 0, UCS2 = 1, LATIN1 = 2, ASCII = 3, BASE64 = 4, BASE64URL = 5, HEX = 6;

function encodingCode(encoding) {
  switch (encoding) {
    case 'utf8': case 'utf-8': return UTF8;
    case 'hex': return HEX;
    case 'base64': return BASE64;
    case 'latin1': case 'binary': return LATIN1;
    case 'ucs2': case 'ucs-2': case 'utf16le': case 'utf-16le': return UCS2;
    case 'ascii': return ASCII;
    case 'base64url': return BASE64URL;
    default:
      if (encoding === undefined || encoding === null || encoding === '') return UTF8;
      if (typeof encoding !== 'string') return -1;
      const lower = encoding.toLowerCase();
      return lower === encoding ? -1 : encodingCode(lower);
  }
}

function encodingOrThrow(encoding) {
  const code = encodingCode(encoding);
  if (code < 0) throw new ERR_UNKNOWN_ENCODING(encoding);
  return code;
}

Buffer.isEncoding = function isEncoding(encoding) {
  return typeof encoding === 'string' && encoding.length !== 0 && encodingCode(encoding) >= 0;
};

function byteLengthOf(string, code) {
  const len = string.length;
  switch (code) {
    case UTF8: return binding.utf8Length(string);
    case UCS2: return len * 2;
    case LATIN1: case ASCII: return len;
    case HEX: return len >>> 1;
    default: {
      let bytes = len;
      if (bytes > 0 && string.charCodeAt(bytes - 1) === 0x3d) bytes--;
      if (bytes > 1 && string.charCodeAt(bytes - 1) === 0x3d) bytes--;
      return (bytes * 3) >>> 2;
    }
  }
}

Buffer.byteLength = function byteLength(string, encoding) {
  if (typeof string !== 'string') {
    if (ArrayBuffer.isView(string) || string instanceof ArrayBuffer ||
        (typeof SharedArrayBuffer === 'function' && string instanceof SharedArrayBuffer)) {
      return string.byteLength;
    }
    throw new ERR_INVALID_ARG_TYPE('string', ['string', 'Buffer', 'ArrayBuffer'], string);
  }
  const code = encodingCode(encoding);
  return byteLengthOf(string, code < 0 ? UTF8 : code);
};

function fromString(string, encoding) {
  const code = encodingOrThrow(typeof encoding === 'string' ? encoding : undefined);
  const length = byteLengthOf(string, code);
  const buf = Buffer.allocUnsafe(length);
  const written = binding.write(buf, string, 0, length, code);
  return written === length ? buf : buf.subarray(0, written);
}

const baseFrom = Buffer.from;
Buffer.from = function from(value, encodingOrOffset, length) {
  if (typeof value === 'string') return fromString(value, encodingOrOffset);
  if (value === null || value === undefined || typeof value === 'number' ||
      typeof value === 'boolean' || typeof value === 'symbol' || typeof value === 'bigint') {
    throw new ERR_INVALID_ARG_TYPE('first argument',
      ['string', 'Buffer', 'ArrayBuffer', 'Array', 'Array-like Object'], value);
  }
  return baseFrom(value, encodingOrOffset, length);
};

function validateSize(size) {
  if (typeof size !== 'number') throw new ERR_INVALID_ARG_TYPE('size', 'number', size);
  if (!(size >= 0 && size <= kMaxLength)) throw new ERR_OUT_OF_RANGE('size', `>= 0 && <= ${kMaxLength}`, size);
}

const baseAlloc = Buffer.alloc;
const baseAllocUnsafe = Buffer.allocUnsafe;
const baseAllocUnsafeSlow = Buffer.allocUnsafeSlow;
Buffer.alloc = function alloc(size, fill, encoding) {
  validateSize(size);
  if (fill !== undefined && fill !== 0 && size > 0) return baseAllocUnsafe(size).fill(fill, encoding);
  return baseAlloc(size);
};
Buffer.allocUnsafe = function allocUnsafe(size) {
  validateSize(size);
  return baseAllocUnsafe(size);
};
Buffer.allocUnsafeSlow = function allocUnsafeSlow(size) {
  validateSize(size);
  return baseAllocUnsafeSlow(size);
};

function isUint8Array(value) {
  return value instanceof Uint8Array;
}

Buffer.concat = function concat(list, length) {
  if (!Array.isArray(list)) throw new ERR_INVALID_ARG_TYPE('list', 'Array', list);
  if (list.length === 0) return Buffer.alloc(0);
  if (length === undefined) {
    length = 0;
    for (let i = 0; i < list.length; i++) {
      if (!isUint8Array(list[i])) {
        throw new ERR_INVALID_ARG_TYPE(`list[${i}]`, ['Buffer', 'Uint8Array'], list[i]);
      }
      length += list[i].length;
    }
  } else {
    validateOffset(length, 'length', 0, kMaxLength);
  }
  const out = Buffer.allocUnsafe(length);
  let pos = 0;
  for (let i = 0; i < list.length && pos < length; i++) {
    const buf = list[i];
    if (!isUint8Array(buf)) throw new ERR_INVALID_ARG_TYPE(`list[${i}]`, ['Buffer', 'Uint8Array'], buf);
    const n = Math.min(buf.length, length - pos);
    out.set(n === buf.length ? buf : buf.subarray(0, n), pos);
    pos += n;
  }
  if (pos < length) out.fill(0, pos);
  return out;
};

Buffer.compare = function compare(a, b) {
  if (!isUint8Array(a)) throw new ERR_INVALID_ARG_TYPE('buf1', ['Buffer', 'Uint8Array'], a);
  if (!isUint8Array(b)) throw new ERR_INVALID_ARG_TYPE('buf2', ['Buffer', 'Uint8Array'], b);
  return binding.compare(a, b, 0, a.length, 0, b.length);
};

function validateOffset(value, name, min, max) {
  if (typeof value !== 'number') throw new ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isInteger(value)) throw new ERR_OUT_OF_RANGE(name, 'an integer', value);
  if (value < min || value > max) throw new ERR_OUT_OF_RANGE(name, `>= ${min} && <= ${max}`, value);
}

// Text

function slice(code) {
  return function (start = 0, end = this.length) {
    return binding.decode(this, start, end, code);
  };
}

function writer(code) {
  return function (string, offset = 0, length = this.length - offset) {
    return binding.write(this, string, offset, length, code);
  };
}

const encodingNames = ['utf8', 'ucs2', 'latin1', 'ascii', 'base64', 'base64url', 'hex'];
for (let code = 0; code < encodingNames.length; code++) {
  const name = encodingNames[code];
  Object.defineProperty(proto, `${name}Slice`, { value: slice(code), writable: true, configurable: true });
  Object.defineProperty(proto, `${name}Write`, { value: writer(code), writable: true, configurable: true });
}

proto.toString = function toString(encoding, start, end) {
  if (arguments.length === 0) return binding.decode(this, 0, this.length, UTF8);
  const len = this.length;
  if (start <= 0 || start === undefined) start = 0;
  else if (start >= len) return '';
  else start = Math.trunc(start) || 0;
  if (end === undefined || end > len) end = len;
  else end = Math.trunc(end) || 0;
  if (end <= start) return '';
  return binding.decode(this, start, end, encodingOrThrow(encoding));
};
proto.toLocaleString = proto.toString;

proto.write = function write(string, offset, length, encoding) {
  if (typeof string !== 'string') throw new ERR_INVALID_ARG_TYPE('argument', 'string', string);
  if (offset === undefined) return binding.write(this, string, 0, this.length, UTF8);
  if (length === undefined && typeof offset === 'string') {
    encoding = offset;
    length = this.length;
    offset = 0;
  } else {
    validateOffset(offset, 'offset', 0, this.length);
    const remaining = this.length - offset;
    if (length === undefined) {
      length = remaining;
    } else if (typeof length === 'string') {
      encoding = length;
      length = remaining;
    } else {
      validateOffset(length, 'length', 0, this.length);
      if (length > remaining) length = remaining;
    }
  }
  return binding.write(this, string, offset, length, encodingOrThrow(encoding));
};

// Comparing and searching

proto.equals = function equals(other) {
  if (!isUint8Array(other)) throw new ERR_INVALID_ARG_TYPE('otherBuffer', ['Buffer', 'Uint8Array'], other);
  if (this === other) return true;
  if (this.length !== other.length) return false;
  return binding.compare(this, other, 0, this.length, 0, other.length) === 0;
};

proto.compare = function compare(target, targetStart = 0, targetEnd = target && target.length,
  start = 0, end = this.length) {
  if (!isUint8Array(target)) throw new ERR_INVALID_ARG_TYPE('target', ['Buffer', 'Uint8Array'], target);
  validateOffset(targetStart, 'targetStart', 0, kMaxLength);
  validateOffset(targetEnd, 'targetEnd', 0, target.length);
  validateOffset(start, 'sourceStart', 0, kMaxLength);
  validateOffset(end, 'sourceEnd', 0, this.length);
  if (start >= end) return targetStart >= targetEnd ? 0 : -1;
  if (targetStart >= targetEnd) return 1;
  return binding.compare(this, target, start, end, targetStart, targetEnd);
};

const baseIndexOf = proto.indexOf;
proto.indexOf = function indexOf(value, byteOffset, encoding) {
  if (typeof value === 'number') return baseIndexOf.call(this, value, byteOffset, encoding);
  if (typeof byteOffset === 'string') {
    encoding = byteOffset;
    byteOffset = 0;
  }
  byteOffset = +byteOffset;
  if (Number.isNaN(byteOffset)) byteOffset = 0;
  byteOffset = Math.trunc(byteOffset);
  if (byteOffset < 0) byteOffset = Math.max(0, this.length + byteOffset);
  let needle = value;
  if (typeof value === 'string') {
    needle = fromString(value, encoding);
  } else if (!isUint8Array(value)) {
    throw new ERR_INVALID_ARG_TYPE('value', ['number', 'string', 'Buffer', 'Uint8Array'], value);
  }
  return binding.indexOf(this, needle, byteOffset);
};
proto.includes = function includes(value, byteOffset, encoding) {
  return this.indexOf(value, byteOffset, encoding) !== -1;
};

// Fixed-size reads and writes: Node's checks, then the package's byte work.

function boundsError(value, length, type) {
  if (Math.floor(value) !== value) {
    if (typeof value !== 'number') throw new ERR_INVALID_ARG_TYPE(type || 'offset', 'number', value);
    throw new ERR_OUT_OF_RANGE(type || 'offset', 'an integer', value);
  }
  if (length < 0) throw new ERR_BUFFER_OUT_OF_BOUNDS();
  throw new ERR_OUT_OF_RANGE(type || 'offset', `>= ${type ? 1 : 0} and <= ${length}`, value);
}

function checkBounds(buf, offset, size) {
  if (typeof offset !== 'number') throw new ERR_INVALID_ARG_TYPE('offset', 'number', offset);
  if (!Number.isInteger(offset) || offset < 0 || offset + size > buf.length) {
    boundsError(offset, buf.length - size);
  }
}

function checkInt(value, min, max, size) {
  if (value > max || value < min) {
    const range = size > 4
      ? (min === 0 ? `>= 0 and < 2 ** ${size * 8}` : `>= -(2 ** ${size * 8 - 1}) and < 2 ** ${size * 8 - 1}`)
      : `>= ${min} and <= ${max}`;
    throw new ERR_OUT_OF_RANGE('value', range, value);
  }
}

function checkByteLength(byteLength) {
  if (typeof byteLength !== 'number') throw new ERR_INVALID_ARG_TYPE('byteLength', 'number', byteLength);
  if (!Number.isInteger(byteLength) || byteLength < 1 || byteLength > 6) boundsError(byteLength, 6, 'byteLength');
}

const fixed = [
  ['UInt8', 1, 0, 0xff], ['Int8', 1, -0x80, 0x7f],
  ['UInt16LE', 2, 0, 0xffff], ['UInt16BE', 2, 0, 0xffff],
  ['Int16LE', 2, -0x8000, 0x7fff], ['Int16BE', 2, -0x8000, 0x7fff],
  ['UInt32LE', 4, 0, 0xffffffff], ['UInt32BE', 4, 0, 0xffffffff],
  ['Int32LE', 4, -0x80000000, 0x7fffffff], ['Int32BE', 4, -0x80000000, 0x7fffffff],
  ['FloatLE', 4], ['FloatBE', 4], ['DoubleLE', 8], ['DoubleBE', 8],
];
for (const [name, size, min, max] of fixed) {
  const read = proto[`read${name}`];
  const write = proto[`write${name}`];
  const readChecked = function (offset = 0) {
    checkBounds(this, offset, size);
    return read.call(this, offset, true);
  };
  const writeChecked = function (value, offset = 0) {
    value = +value;
    if (min !== undefined) checkInt(value, min, max, size);
    checkBounds(this, offset, size);
    return write.call(this, value, offset, true);
  };
  Object.defineProperty(readChecked, 'name', { value: `read${name}` });
  Object.defineProperty(writeChecked, 'name', { value: `write${name}` });
  proto[`read${name}`] = readChecked;
  proto[`write${name}`] = writeChecked;
  if (name.startsWith('UInt')) {
    proto[`readUint${name.slice(4)}`] = readChecked;
    proto[`writeUint${name.slice(4)}`] = writeChecked;
  }
}

for (const name of ['UIntLE', 'UIntBE', 'IntLE', 'IntBE']) {
  const read = proto[`read${name}`];
  const write = proto[`write${name}`];
  const signed = name.startsWith('Int');
  proto[`read${name}`] = function (offset, byteLength) {
    checkByteLength(byteLength);
    checkBounds(this, offset, byteLength);
    return read.call(this, offset, byteLength, true);
  };
  proto[`write${name}`] = function (value, offset, byteLength) {
    checkByteLength(byteLength);
    value = +value;
    const bits = 8 * byteLength;
    if (signed) checkInt(value, -(2 ** (bits - 1)), 2 ** (bits - 1) - 1, byteLength);
    else checkInt(value, 0, 2 ** bits - 1, byteLength);
    checkBounds(this, offset, byteLength);
    return write.call(this, value, offset, byteLength, true);
  };
  if (!signed) {
    proto[`readUint${name.slice(4)}`] = proto[`read${name}`];
    proto[`writeUint${name.slice(4)}`] = proto[`write${name}`];
  }
}

for (const name of ['readBigUInt64LE', 'readBigUInt64BE', 'writeBigUInt64LE', 'writeBigUInt64BE']) {
  proto[name.replace('UInt', 'Uint')] = proto[name];
}

const baseFill = proto.fill;
proto.fill = function fill(value, offset, end, encoding) {
  if (typeof offset === 'string') {
    encoding = offset;
    offset = 0;
    end = this.length;
  } else if (typeof end === 'string') {
    encoding = end;
    end = this.length;
  }
  if (offset === undefined) offset = 0;
  else validateOffset(offset, 'offset', 0, kMaxLength);
  if (end === undefined) end = this.length;
  else validateOffset(end, 'end', 0, this.length);
  if (offset >= end) return this;
  if (typeof value === 'string') {
    const code = encodingOrThrow(encoding);
    if (value.length === 0) return baseFill.call(this, 0, offset, end);
    const bytes = fromString(value, encodingNames[code]);
    if (bytes.length === 0) {
      throw new codes.ERR_INVALID_ARG_VALUE('value', value);
    }
    if (bytes.length === 1) return Uint8Array.prototype.fill.call(this, bytes[0], offset, end);
    value = bytes;
  }
  if (isUint8Array(value) && value.length > 1) {
    // Doubling copies: log(n) native copies instead of a byte loop.
    const len = end - offset;
    const first = Math.min(value.length, len);
    this.set(value.subarray(0, first), offset);
    let filled = first;
    while (filled < len) {
      const n = Math.min(filled, len - filled);
      this.copyWithin(offset + filled, offset, offset + n);
      filled += n;
    }
    return this;
  }
  return baseFill.call(this, value, offset, end);
};

proto.copy = function copy(target, targetStart = 0, sourceStart = 0, sourceEnd = this.length) {
  if (!isUint8Array(target)) throw new ERR_INVALID_ARG_TYPE('target', ['Buffer', 'Uint8Array'], target);
  targetStart = Math.trunc(+targetStart) || 0;
  if (targetStart < 0) throw new ERR_OUT_OF_RANGE('targetStart', '>= 0', targetStart);
  sourceStart = Math.trunc(+sourceStart) || 0;
  if (sourceStart < 0 || sourceStart > this.length) {
    throw new ERR_OUT_OF_RANGE('sourceStart', `>= 0 && <= ${this.length}`, sourceStart);
  }
  sourceEnd = Math.min(Math.trunc(+sourceEnd) || 0, this.length);
  if (sourceEnd < 0) throw new ERR_OUT_OF_RANGE('sourceEnd', '>= 0', sourceEnd);
  if (targetStart >= target.length || sourceStart >= sourceEnd) return 0;
  const n = Math.min(sourceEnd - sourceStart, target.length - targetStart);
  target.set(this.subarray(sourceStart, sourceStart + n), targetStart);
  return n;
};

// What console.log and util.inspect show.
const customInspect = Symbol.for('nodejs.util.inspect.custom');
proto[customInspect] = function inspect() {
  const max = module.exports.INSPECT_MAX_BYTES;
  const shown = Math.min(max, this.length);
  const remaining = this.length - max;
  let str = binding.decode(this, 0, shown, HEX).replace(/(.{2})/g, '$1 ').trim();
  if (remaining > 0) str += ` ... ${remaining} more byte${remaining > 1 ? 's' : ''}`;
  return `<${this.constructor.name} ${str}>`;
};
proto.inspect = proto[customInspect];

// atob/btoa, with the browser's errors.

function btoa(input) {
  if (arguments.length === 0) throw new ERR_MISSING_ARGS('input');
  input = `${input}`;
  for (let i = 0; i < input.length; i++) {
    if (input.charCodeAt(i) > 0xff) throw new DOMException('Invalid character', 'InvalidCharacterError');
  }
  const buf = Buffer.allocUnsafe(input.length);
  binding.write(buf, input, 0, input.length, LATIN1);
  return binding.decode(buf, 0, buf.length, BASE64);
}

const kBase64Alphabet = /[^A-Za-z0-9+/=\t\n\f\r ]/;

function atob(input) {
  if (arguments.length === 0) throw new ERR_MISSING_ARGS('input');
  input = `${input}`;
  if (kBase64Alphabet.test(input)) throw new DOMException('Invalid character', 'InvalidCharacterError');
  const data = input.replace(/[\t\n\f\r ]/g, '');
  const equals = data.length - data.replace(/=+$/, '').length;
  if (equals > 2 || data.slice(0, data.length - equals).includes('=')) {
    throw new DOMException('Invalid character', 'InvalidCharacterError');
  }
  let remainder = data.length % 4;
  if (!remainder) remainder = (data.length - equals) % 4;
  else if (equals) throw new DOMException('Invalid character', 'InvalidCharacterError');
  if (remainder === 1) {
    throw new DOMException('The string to be decoded is not correctly encoded.', 'InvalidCharacterError');
  }
  return fromString(data, 'base64').latin1Slice();
}

function isUtf8(input) {
  const bytes = ArrayBuffer.isView(input) ? new Uint8Array(input.buffer, input.byteOffset, input.byteLength)
    : new Uint8Array(input);
  return binding.decode(bytes, 0, bytes.length, UTF8).indexOf('\ufffd') === -1 ||
    fromString(binding.decode(bytes, 0, bytes.length, UTF8)).equals(bytes);
}

function isAscii(input) {
  const bytes = ArrayBuffer.isView(input) ? new Uint8Array(input.buffer, input.byteOffset, input.byteLength)
    : new Uint8Array(input);
  for (let i = 0; i < bytes.length; i++) if (bytes[i] > 0x7f) return false;
  return true;
}

module.exports = {
  Buffer,
  SlowBuffer,
  atob,
  btoa,
  isUtf8,
  isAscii,
  kMaxLength,
  kStringMaxLength,
  constants: { MAX_LENGTH: kMaxLength, MAX_STRING_LENGTH: kStringMaxLength },
  INSPECT_MAX_BYTES,
};
