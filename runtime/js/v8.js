// v8: serialize/deserialize in V8's own wire format (version 15), with Node's
// handling of Buffers and typed arrays as host objects, so that what node
// serializes reads here and back; heap statistics from the engine's counts.
'use strict';

const binding = internalBinding('v8');
const { Buffer } = require('buffer');
const { codes, validateString } = require('internal/errors');
const { unsupported } = require('internal/unsupported');
const { types } = require('util');

const kLatestVersion = 15;
const kMinVersion = 13;

// The one-letter tags of the format.
const T = {
  padding: 0x00, verifyObjectCount: 0x3f, hole: 0x2d, undefined: 0x5f, null: 0x30, true: 0x54, false: 0x46,
  int32: 0x49, uint32: 0x55, double: 0x4e, bigint: 0x5a, utf8: 0x53, oneByte: 0x22, twoByte: 0x63,
  reference: 0x5e, beginObject: 0x6f, endObject: 0x7b, beginSparse: 0x61, endSparse: 0x40,
  beginDense: 0x41, endDense: 0x24, date: 0x44, trueObject: 0x79, falseObject: 0x78, numberObject: 0x6e,
  bigintObject: 0x7a, stringObject: 0x73, regexp: 0x52, beginMap: 0x3b, endMap: 0x3a, beginSet: 0x27,
  endSet: 0x2c, arrayBuffer: 0x42, resizableArrayBuffer: 0x7e, transferredArrayBuffer: 0x74,
  view: 0x56, sharedArrayBuffer: 0x75, hostObject: 0x5c, error: 0x72,
};
const viewTags = [
  [Int8Array, 0x62], [Uint8Array, 0x42], [Uint8ClampedArray, 0x43], [Int16Array, 0x77], [Uint16Array, 0x57],
  [Int32Array, 0x64], [Uint32Array, 0x44], [Float32Array, 0x66], [Float64Array, 0x46],
  [BigInt64Array, 0x71], [BigUint64Array, 0x51], [DataView, 0x3f],
];
const regexpFlags = 'gimyusld';  // bit i is the flag at i; 'l' (linear) has no engine here
const errorTags = { EvalError: 0x45, RangeError: 0x52, ReferenceError: 0x46, SyntaxError: 0x53, TypeError: 0x54,
  URIError: 0x55 };
const errorsByTag = { 0x45: EvalError, 0x52: RangeError, 0x46: ReferenceError, 0x53: SyntaxError, 0x54: TypeError,
  0x55: URIError };

const tagOf = (v) => Object.prototype.toString.call(v).slice(8, -1);
const typedArrayTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype),
  Symbol.toStringTag).get;
const viewTag = (v) => typedArrayTag.call(v) || (types.isDataView(v) ? 'DataView' : undefined);
const isIndex = (key) => {
  const n = Number(key);
  return n >= 0 && n <= 4294967294 && Number.isInteger(n) && `${n}` === key;
};

function shown(value) {
  if (typeof value === 'function') return Function.prototype.toString.call(value);
  if (typeof value === 'symbol') return String(value);
  const proto = Object.getPrototypeOf(value);
  const ctor = proto && Object.getOwnPropertyDescriptor(proto, 'constructor');
  const name = ctor && typeof ctor.value === 'function' && ctor.value.name;
  return `#<${name || tagOf(value)}>`;
}

// What V8 refuses: functions, symbols and objects with internal state it does not know.
function refused(value) {
  return types.isPromise(value) || types.isWeakMap(value) || types.isWeakSet(value) ||
    types.isGeneratorObject(value) || types.isMapIterator(value) || types.isSetIterator(value) ||
    types.isSymbolObject(value) || types.isModuleNamespaceObject(value) || types.isSharedArrayBuffer(value) ||
    (typeof WeakRef === 'function' && value instanceof WeakRef);
}

const kBytes = Symbol('bytes');
const kLength = Symbol('length');
const kIds = Symbol('ids');
const kTransfers = Symbol('transfers');
const kHostViews = Symbol('hostViews');
const scratch = new DataView(new ArrayBuffer(8));

class Serializer {
  constructor() {
    this[kBytes] = new Uint8Array(64);
    this[kLength] = 0;
    this[kIds] = new Map();
    this[kTransfers] = new Map();
    this[kHostViews] = false;
  }

  writeHeader() {
    push(this, 0xff);
    writeVarint(this, kLatestVersion);
  }

  writeValue(value) {
    writeObject(this, value);
    return true;
  }

  releaseBuffer() {
    const out = Buffer.from(this[kBytes].subarray(0, this[kLength]));
    this[kBytes] = new Uint8Array(64);
    this[kLength] = 0;
    return out;
  }

  transferArrayBuffer(id, arrayBuffer) {
    if (!types.isAnyArrayBuffer(arrayBuffer)) {
      throw new codes.ERR_INVALID_ARG_TYPE('arrayBuffer', ['ArrayBuffer', 'SharedArrayBuffer'], arrayBuffer);
    }
    this[kTransfers].set(arrayBuffer, id >>> 0);
  }

  writeUint32(value) { writeVarint(this, Number(value) >>> 0); }

  writeUint64(hi, lo) {
    writeVarint(this, (BigInt(Number(hi) >>> 0) << 32n) | BigInt(Number(lo) >>> 0));
  }

  writeDouble(value) { writeDouble(this, Number(value)); }

  writeRawBytes(source) {
    if (!ArrayBuffer.isView(source)) {
      throw new codes.ERR_INVALID_ARG_TYPE('source', ['Buffer', 'TypedArray', 'DataView'], source);
    }
    writeBytes(this, new Uint8Array(source.buffer, source.byteOffset, source.byteLength));
  }

  _setTreatArrayBufferViewsAsHostObjects(flag) { this[kHostViews] = Boolean(flag); }

  _getDataCloneError(message) { return new Error(message); }
}

function reserve(s, n) {
  const bytes = s[kBytes];
  if (s[kLength] + n <= bytes.length) return;
  const grown = new Uint8Array(Math.max(bytes.length * 2, s[kLength] + n));
  grown.set(bytes.subarray(0, s[kLength]));
  s[kBytes] = grown;
}

function push(s, byte) {
  reserve(s, 1);
  s[kBytes][s[kLength]++] = byte;
}

function writeBytes(s, bytes) {
  reserve(s, bytes.length);
  s[kBytes].set(bytes, s[kLength]);
  s[kLength] += bytes.length;
}

// Unsigned LEB128, of a number up to 2^53 or of a bigint.
function writeVarint(s, value) {
  if (typeof value === 'bigint') {
    do {
      const low = Number(value & 0x7fn);
      value >>= 7n;
      push(s, value ? low | 0x80 : low);
    } while (value);
    return;
  }
  do {
    const low = value % 128;
    value = Math.floor(value / 128);
    push(s, value ? low | 0x80 : low);
  } while (value);
}

function varintSize(value) {
  let n = 1;
  while (value >= 128) { value = Math.floor(value / 128); n++; }
  return n;
}

function writeDouble(s, value) {
  scratch.setFloat64(0, value, true);
  writeBytes(s, new Uint8Array(scratch.buffer));
}

function writeString(s, text) {
  let oneByte = true;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) > 0xff) { oneByte = false; break; }
  }
  if (oneByte) {
    push(s, T.oneByte);
    writeVarint(s, text.length);
    reserve(s, text.length);
    for (let i = 0; i < text.length; i++) s[kBytes][s[kLength]++] = text.charCodeAt(i);
    return;
  }
  // The UTF-16 units start at an even offset.
  if ((s[kLength] + 1 + varintSize(text.length * 2)) & 1) push(s, T.padding);
  push(s, T.twoByte);
  writeVarint(s, text.length * 2);
  reserve(s, text.length * 2);
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    s[kBytes][s[kLength]++] = unit & 0xff;
    s[kBytes][s[kLength]++] = unit >> 8;
  }
}

function writeBigIntBody(s, value) {
  const negative = value < 0n;
  let rest = negative ? -value : value;
  const words = [];
  while (rest) {
    words.push(BigInt.asUintN(64, rest));
    rest >>= 64n;
  }
  writeVarint(s, words.length * 16 + (negative ? 1 : 0));
  for (const word of words) {
    for (let i = 0n; i < 64n; i += 8n) push(s, Number((word >> i) & 0xffn));
  }
}

function cloneError(s, value) {
  return s._getDataCloneError(`${shown(value)} could not be cloned.`);
}

function writeKey(s, key) {
  if (!isIndex(key)) return writeString(s, key);
  const n = Number(key);
  if (n <= 0x7fffffff) {
    push(s, T.int32);
    writeVarint(s, (n * 2) >>> 0);
  } else {
    push(s, T.double);
    writeDouble(s, n);
  }
}

function writeProperties(s, object, keys) {
  for (const key of keys) {
    writeKey(s, key);
    writeObject(s, object[key]);
  }
  return keys.length;
}

function writeObject(s, value) {
  switch (typeof value) {
    case 'undefined': return push(s, T.undefined);
    case 'boolean': return push(s, value ? T.true : T.false);
    case 'number':
      if (Number.isInteger(value) && value >= -0x80000000 && value <= 0x7fffffff && !Object.is(value, -0)) {
        push(s, T.int32);
        return writeVarint(s, ((value << 1) ^ (value >> 31)) >>> 0);
      }
      push(s, T.double);
      return writeDouble(s, value);
    case 'bigint':
      push(s, T.bigint);
      return writeBigIntBody(s, value);
    case 'string': return writeString(s, value);
    case 'symbol':
    case 'function': throw cloneError(s, value);
  }
  if (value === null) return push(s, T.null);
  const ids = s[kIds];
  if (ids.has(value)) {
    push(s, T.reference);
    return writeVarint(s, ids.get(value));
  }
  // A view is written after its buffer (or a reference to it), as V8 does.
  if (ArrayBuffer.isView(value) && !s[kHostViews]) writeObject(s, value.buffer);
  if (refused(value)) throw cloneError(s, value);
  ids.set(value, ids.size);
  if (ArrayBuffer.isView(value)) {
    if (s[kHostViews]) {
      push(s, T.hostObject);
      return s._writeHostObject(value);
    }
    push(s, T.view);
    const tag = viewTag(value);
    push(s, viewTags.find(([ctor]) => ctor.name === tag)[1]);
    writeVarint(s, value.byteOffset);
    writeVarint(s, value.byteLength);
    return writeVarint(s, 0);
  }
  if (Array.isArray(value)) return writeArray(s, value);
  if (types.isDate(value)) {
    push(s, T.date);
    return writeDouble(s, Date.prototype.getTime.call(value));
  }
  if (types.isRegExp(value)) {
    push(s, T.regexp);
    writeString(s, value.source);
    let bits = 0;
    for (const flag of value.flags) bits |= 1 << regexpFlags.indexOf(flag);
    return writeVarint(s, bits);
  }
  if (types.isMap(value)) {
    push(s, T.beginMap);
    const entries = [...Map.prototype.entries.call(value)];
    for (const [k, v] of entries) {
      writeObject(s, k);
      writeObject(s, v);
    }
    push(s, T.endMap);
    return writeVarint(s, entries.length * 2);
  }
  if (types.isSet(value)) {
    push(s, T.beginSet);
    const values = [...Set.prototype.values.call(value)];
    for (const v of values) writeObject(s, v);
    push(s, T.endSet);
    return writeVarint(s, values.length);
  }
  if (types.isArrayBuffer(value)) return writeArrayBuffer(s, value);
  if (types.isNativeError(value)) return writeError(s, value);
  if (types.isBooleanObject(value)) return push(s, Boolean.prototype.valueOf.call(value) ? T.trueObject : T.falseObject);
  if (types.isNumberObject(value)) {
    push(s, T.numberObject);
    return writeDouble(s, Number.prototype.valueOf.call(value));
  }
  if (types.isBigIntObject(value)) {
    push(s, T.bigintObject);
    return writeBigIntBody(s, BigInt.prototype.valueOf.call(value));
  }
  if (types.isStringObject(value)) {
    push(s, T.stringObject);
    return writeString(s, String.prototype.valueOf.call(value));
  }
  push(s, T.beginObject);
  const count = writeProperties(s, value, Object.keys(value));
  push(s, T.endObject);
  writeVarint(s, count);
}

// V8 writes an array with every element present densely, others as key/value pairs.
function writeArray(s, array) {
  const length = array.length;
  const keys = Object.keys(array);
  let dense = keys.length >= length;
  for (let i = 0; dense && i < length; i++) dense = keys[i] === `${i}`;
  if (!dense) {
    push(s, T.beginSparse);
    writeVarint(s, length);
    const count = writeProperties(s, array, keys);
    push(s, T.endSparse);
    writeVarint(s, count);
    return writeVarint(s, length);
  }
  push(s, T.beginDense);
  writeVarint(s, length);
  for (let i = 0; i < length; i++) writeObject(s, array[i]);
  const count = writeProperties(s, array, keys.slice(length));
  push(s, T.endDense);
  writeVarint(s, count);
  writeVarint(s, length);
}

function writeArrayBuffer(s, buffer) {
  if (s[kTransfers].has(buffer)) {
    push(s, T.transferredArrayBuffer);
    return writeVarint(s, s[kTransfers].get(buffer));
  }
  if (buffer.detached) throw s._getDataCloneError('An ArrayBuffer is detached and could not be cloned.');
  if (buffer.resizable) {
    push(s, T.resizableArrayBuffer);
    writeVarint(s, buffer.byteLength);
    writeVarint(s, buffer.maxByteLength);
  } else {
    push(s, T.arrayBuffer);
    writeVarint(s, buffer.byteLength);
  }
  writeBytes(s, new Uint8Array(buffer));
}

function writeError(s, error) {
  push(s, T.error);
  const name = `${error.name}`;
  if (Object.prototype.hasOwnProperty.call(errorTags, name)) push(s, errorTags[name]);
  const message = Object.getOwnPropertyDescriptor(error, 'message');
  if (message && 'value' in message) {
    push(s, 0x6d);
    writeString(s, `${message.value}`);
  }
  const cause = Object.getOwnPropertyDescriptor(error, 'cause');
  if (cause && 'value' in cause) {
    push(s, 0x63);
    writeObject(s, cause.value);
  }
  const stack = error.stack;
  if (typeof stack === 'string') {
    push(s, 0x73);
    writeString(s, stack);
  }
  push(s, 0x2e);
}

const kView = Symbol('view');
const kOffset = Symbol('offset');
const kVersion = Symbol('version');
const kObjects = Symbol('objects');

class Deserializer {
  constructor(buffer) {
    if (!ArrayBuffer.isView(buffer)) {
      throw new codes.ERR_INVALID_ARG_TYPE('buffer', ['Buffer', 'TypedArray', 'DataView'], buffer);
    }
    this.buffer = buffer;
    this[kView] = new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
    this[kOffset] = 0;
    this[kVersion] = 0;
    this[kObjects] = [];
    this[kTransfers] = new Map();
  }

  readHeader() {
    const bytes = this[kView];
    if (bytes[0] === 0xff) {
      this[kOffset] = 1;
      const version = readVarint(this);
      if (version >= kMinVersion && version <= kLatestVersion) {
        this[kVersion] = version;
        return true;
      }
    }
    throw new Error('Unable to deserialize cloned data due to invalid or unsupported version.');
  }

  readValue() {
    const start = this[kOffset];
    try {
      return readObject(this);
    } catch (error) {
      if (error !== kBad) throw error;
      this[kOffset] = start;
      throw new Error('Unable to deserialize cloned data.');
    }
  }

  getWireFormatVersion() { return this[kVersion]; }

  transferArrayBuffer(id, arrayBuffer) {
    if (!types.isAnyArrayBuffer(arrayBuffer)) {
      throw new codes.ERR_INVALID_ARG_TYPE('arrayBuffer', ['ArrayBuffer', 'SharedArrayBuffer'], arrayBuffer);
    }
    this[kTransfers].set(id >>> 0, arrayBuffer);
  }

  readUint32() { return ensure('ReadUint32', () => Number(readVarint(this)) >>> 0); }

  readUint64() {
    const value = ensure('ReadUint64', () => BigInt(readVarint(this, true)));
    return [Number(BigInt.asUintN(32, value >> 32n)), Number(BigInt.asUintN(32, value))];
  }

  readDouble() { return ensure('ReadDouble', () => readDouble(this)); }

  _readRawBytes(length) {
    const offset = this[kOffset];
    ensure('ReadRawBytes', () => take(this, length));
    return offset;
  }

  readRawBytes(length) {
    const offset = this._readRawBytes(length);
    return Buffer.from(this.buffer.buffer, this.buffer.byteOffset + offset, length);
  }
}

// Thrown inside a read for malformed data; readValue turns it into V8's error.
const kBad = Symbol('bad');

// The raw reads fail with the name of the native call, as in Node.
function ensure(name, read) {
  try {
    return read();
  } catch (error) {
    if (error === kBad) throw new Error(`${name}() failed`);
    throw error;
  }
}

function take(d, n) {
  const start = d[kOffset];
  if (!(n >= 0) || start + n > d[kView].length) throw kBad;
  d[kOffset] = start + n;
  return start;
}

function readByte(d) { return d[kView][take(d, 1)]; }

function readVarint(d, wide = false) {
  let value = wide ? 0n : 0;
  let shift = 0;
  for (;;) {
    const byte = readByte(d);
    if (wide) value |= BigInt(byte & 0x7f) << BigInt(shift);
    else if (shift < 35) value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
    if (!(byte & 0x80)) return wide ? BigInt.asUintN(64, value) : value;
  }
}

function readDouble(d) {
  const at = take(d, 8);
  for (let i = 0; i < 8; i++) scratch.setUint8(i, d[kView][at + i]);
  return scratch.getFloat64(0, true);
}

const latin1 = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1');

function readStringBody(d, tag) {
  const length = readVarint(d);
  const at = take(d, length);
  const bytes = d[kView].subarray(at, at + length);
  if (tag === T.utf8) return Buffer.from(bytes.buffer, bytes.byteOffset, length).toString('utf8');
  if (tag === T.oneByte) return latin1(bytes);
  if (length & 1) throw kBad;
  let text = '';
  for (let i = 0; i < length; i += 2) text += String.fromCharCode(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

function readString(d) {
  const tag = readTag(d);
  if (tag !== T.utf8 && tag !== T.oneByte && tag !== T.twoByte) throw kBad;
  return readStringBody(d, tag);
}

function readTag(d) {
  let tag;
  do tag = readByte(d); while (tag === T.padding);
  return tag;
}

function readBigIntBody(d) {
  const bits = readVarint(d);
  const size = Math.floor(bits / 2);
  if (size % 8) throw kBad;
  const at = take(d, size);
  let value = 0n;
  for (let i = size - 1; i >= 0; i--) value = (value << 8n) | BigInt(d[kView][at + i]);
  return bits & 1 ? -value : value;
}

function remember(d, id, object) {
  d[kObjects][id] = object;
  return object;
}

function readObject(d) {
  const tag = readTag(d);
  switch (tag) {
    case T.verifyObjectCount:
      readVarint(d);
      return readObject(d);
    case T.undefined: return undefined;
    case T.null: return null;
    case T.true: return true;
    case T.false: return false;
    case T.int32: {
      const u = readVarint(d) >>> 0;
      return (u >>> 1) ^ -(u & 1);
    }
    case T.uint32: return readVarint(d) >>> 0;
    case T.double: return readDouble(d);
    case T.bigint: return readBigIntBody(d);
    case T.utf8:
    case T.oneByte:
    case T.twoByte: return readStringBody(d, tag);
    case T.reference: {
      const id = readVarint(d);
      if (!(id in d[kObjects])) throw kBad;
      return types.isArrayBuffer(d[kObjects][id]) ? viewOrBuffer(d, d[kObjects][id]) : d[kObjects][id];
    }
  }
  const id = d[kObjects].length;
  d[kObjects].length = id + 1;
  switch (tag) {
    case T.beginObject: {
      const object = remember(d, id, {});
      readProperties(d, object, T.endObject);
      return object;
    }
    case T.beginSparse: {
      const array = remember(d, id, new Array(readVarint(d)));
      readProperties(d, array, T.endSparse, true);
      return array;
    }
    case T.beginDense: {
      const length = readVarint(d);
      const array = remember(d, id, new Array(length));
      for (let i = 0; i < length; i++) {
        if (d[kView][d[kOffset]] === T.hole) {
          d[kOffset]++;
          continue;
        }
        array[i] = readObject(d);
      }
      readProperties(d, array, T.endDense, true);
      return array;
    }
    case T.date: return remember(d, id, new Date(readDouble(d)));
    case T.trueObject: return remember(d, id, Object(true));
    case T.falseObject: return remember(d, id, Object(false));
    case T.numberObject: return remember(d, id, Object(readDouble(d)));
    case T.bigintObject: return remember(d, id, Object(readBigIntBody(d)));
    case T.stringObject: return remember(d, id, Object(readString(d)));
    case T.regexp: {
      const source = readString(d);
      const bits = readVarint(d);
      let flags = '';
      for (let i = 0; i < regexpFlags.length; i++) if (bits & (1 << i)) flags += regexpFlags[i];
      if (bits >= 1 << regexpFlags.length) throw kBad;
      try {
        return remember(d, id, new RegExp(source, flags));
      } catch {
        throw kBad;
      }
    }
    case T.beginMap: {
      const map = remember(d, id, new Map());
      let count = 0;
      while (d[kView][d[kOffset]] !== T.endMap) {
        const key = readObject(d);
        map.set(key, readObject(d));
        count += 2;
      }
      d[kOffset]++;
      if (readVarint(d) !== count) throw kBad;
      return map;
    }
    case T.beginSet: {
      const set = remember(d, id, new Set());
      let count = 0;
      while (d[kView][d[kOffset]] !== T.endSet) {
        set.add(readObject(d));
        count++;
      }
      d[kOffset]++;
      if (readVarint(d) !== count) throw kBad;
      return set;
    }
    case T.arrayBuffer:
    case T.resizableArrayBuffer: {
      const length = readVarint(d);
      const max = tag === T.resizableArrayBuffer ? readVarint(d) : undefined;
      if (max !== undefined && max < length) throw kBad;
      const at = take(d, length);
      const buffer = max === undefined ? new ArrayBuffer(length) : new ArrayBuffer(length, { maxByteLength: max });
      new Uint8Array(buffer).set(d[kView].subarray(at, at + length));
      return viewOrBuffer(d, remember(d, id, buffer));
    }
    case T.transferredArrayBuffer: {
      const buffer = d[kTransfers].get(readVarint(d));
      if (!buffer) throw kBad;
      return viewOrBuffer(d, remember(d, id, buffer));
    }
    case T.error: return readError(d, id);
    case T.hostObject: {
      if (typeof d._readHostObject !== 'function') throw kBad;
      return remember(d, id, d._readHostObject());
    }
  }
  throw kBad;
}

// A view is written right after its buffer, and stands for both.
function viewOrBuffer(d, buffer) {
  if (d[kView][d[kOffset]] !== T.view) return buffer;
  d[kOffset]++;
  const id = d[kObjects].length;
  d[kObjects].length = id + 1;
  const subtag = readByte(d);
  const offset = readVarint(d);
  const length = readVarint(d);
  if (d[kVersion] >= 14) readVarint(d);
  const entry = viewTags.find(([, t]) => t === subtag);
  if (!entry) throw kBad;
  const [Ctor] = entry;
  const size = Ctor.BYTES_PER_ELEMENT || 1;
  if (offset + length > buffer.byteLength || offset % size || length % size) throw kBad;
  return remember(d, id, new Ctor(buffer, offset, Ctor === DataView ? length : length / size));
}

function readProperties(d, object, endTag, withLength = false) {
  let count = 0;
  while (d[kView][d[kOffset]] !== endTag) {
    if (d[kOffset] >= d[kView].length) throw kBad;
    const key = readObject(d);
    if (typeof key !== 'string' && typeof key !== 'number') throw kBad;
    object[key] = readObject(d);
    count++;
  }
  d[kOffset]++;
  if (readVarint(d) !== count) throw kBad;
  if (withLength) readVarint(d);
}

function readError(d, id) {
  let Ctor = Error;
  let message, stack, cause, hasCause = false;
  for (;;) {
    const tag = readVarint(d);
    if (tag === 0x2e) break;
    if (errorsByTag[tag]) Ctor = errorsByTag[tag];
    else if (tag === 0x6d) message = readString(d);
    else if (tag === 0x73) stack = readString(d);
    else if (tag === 0x63) {
      hasCause = true;
      cause = readObject(d);
    } else throw kBad;
  }
  const error = message === undefined ? new Ctor() : new Ctor(message);
  if (hasCause) Object.defineProperty(error, 'cause', { value: cause, writable: true, configurable: true });
  Object.defineProperty(error, 'stack', { value: stack, writable: true, configurable: true });
  return remember(d, id, error);
}

// Node's list: a host object is its index here, its length and its bytes.
const hostViewTypes = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
  Float32Array, Float64Array, DataView, Buffer, BigInt64Array, BigUint64Array];
const kBufferIndex = 10;

class DefaultSerializer extends Serializer {
  constructor() {
    super();
    this._setTreatArrayBufferViewsAsHostObjects(true);
  }

  _writeHostObject(view) {
    let index = kBufferIndex;
    if (view.constructor !== Buffer) {
      const tag = viewTag(view);
      index = hostViewTypes.findIndex((ctor, i) => i !== kBufferIndex && ctor.name === tag);
      if (index < 0) throw this._getDataCloneError(`Unserializable host object: ${shown(view)}`);
    }
    this.writeUint32(index);
    this.writeUint32(view.byteLength);
    this.writeRawBytes(new Uint8Array(view.buffer, view.byteOffset, view.byteLength));
  }
}

class DefaultDeserializer extends Deserializer {
  _readHostObject() {
    const Ctor = hostViewTypes[this.readUint32()];
    const byteLength = this.readUint32();
    const offset = this._readRawBytes(byteLength);
    // An unknown index fails here, reading from undefined, as in Node.
    const size = Ctor.BYTES_PER_ELEMENT || 1;
    if (byteLength % size) throw kBad;
    if (Ctor === Buffer) return Buffer.from(this.buffer.buffer, this.buffer.byteOffset + offset, byteLength);
    const at = this.buffer.byteOffset + offset;
    // A view needs its start aligned to its element size: copy when it is not.
    const copy = at % size ? this.buffer.buffer.slice(at, at + byteLength) : this.buffer.buffer;
    const start = at % size ? 0 : at;
    return new Ctor(copy, start, Ctor === DataView ? byteLength : byteLength / size);
  }
}

function serialize(value) {
  const ser = new DefaultSerializer();
  ser.writeHeader();
  ser.writeValue(value);
  return ser.releaseBuffer();
}

function deserialize(buffer) {
  const der = new DefaultDeserializer(buffer);
  der.readHeader();
  return der.readValue();
}

// The engine's counts under V8's names. The engine has one heap, no spaces
// and no generations: the heap's bytes are reported as old space.
function getHeapStatistics() {
  const m = binding.memoryUsage();
  return {
    total_heap_size: m.mallocSize,
    total_heap_size_executable: m.codeSize,
    total_physical_size: m.mallocSize,
    total_available_size: Math.max(0, m.limit - m.mallocSize),
    used_heap_size: m.usedSize,
    heap_size_limit: m.limit,
    malloced_memory: m.mallocSize,
    peak_malloced_memory: m.mallocSize,
    does_zap_garbage: 0,
    number_of_native_contexts: 1,
    number_of_detached_contexts: 0,
    total_global_handles_size: 0,
    used_global_handles_size: 0,
    external_memory: m.externalSize,
  };
}

const spaceNames = ['read_only_space', 'new_space', 'old_space', 'code_space', 'shared_space',
  'new_large_object_space', 'large_object_space', 'code_large_object_space', 'shared_large_object_space'];

function getHeapSpaceStatistics() {
  const m = binding.memoryUsage();
  const sizes = { old_space: [m.mallocSize - m.codeSize, m.usedSize - m.codeSize], code_space: [m.codeSize, m.codeSize] };
  return spaceNames.map((name) => {
    const [size, used] = sizes[name] || [0, 0];
    return {
      space_name: name, space_size: size, space_used_size: used,
      space_available_size: size - used, physical_space_size: size,
    };
  });
}

function getHeapCodeStatistics() {
  const m = binding.memoryUsage();
  return {
    code_and_metadata_size: m.codeSize,
    bytecode_and_metadata_size: m.codeSize,
    external_script_source_size: 0,
    cpu_profiler_metadata_size: 0,
  };
}

// The engine takes no V8 flags; like V8 with a flag it does not know, a string is accepted and changes nothing.
function setFlagsFromString(flags) {
  validateString(flags, 'flags');
}

module.exports = {
  cachedDataVersionTag: () => binding.cachedDataVersionTag,
  getHeapSnapshot: unsupported('getHeapSnapshot', 'v8.getHeapSnapshot()'),
  getHeapStatistics,
  getHeapSpaceStatistics,
  getHeapCodeStatistics,
  setFlagsFromString,
  Serializer,
  Deserializer,
  DefaultSerializer,
  DefaultDeserializer,
  deserialize,
  takeCoverage: unsupported('takeCoverage', 'v8.takeCoverage()'),
  stopCoverage: unsupported('stopCoverage', 'v8.stopCoverage()'),
  serialize,
  writeHeapSnapshot: unsupported('writeHeapSnapshot', 'v8.writeHeapSnapshot()'),
  queryObjects: unsupported('queryObjects', 'v8.queryObjects()'),
  setHeapSnapshotNearHeapLimit: unsupported('setHeapSnapshotNearHeapLimit', 'v8.setHeapSnapshotNearHeapLimit()'),
};
