// v8: serialize/deserialize in V8's wire format, byte for byte as node writes
// it (so that either reads the other's), the Serializer classes, and the
// heap statistics' shapes.
'use strict';

const { eq, throws } = require('./support/check');
const v8 = require('v8');

const hex = (value) => {
  try {
    return v8.serialize(value).toString('hex');
  } catch (e) {
    return `${e.name}: ${e.message}`;
  }
};
const fromHex = (text) => v8.deserialize(Buffer.from(text, 'hex'));
const circular = {};
circular.self = circular;
const withCause = new Error('x', { cause: 1 });
withCause.stack = 'T';

// The bytes themselves: what node writes for every kind structured clone carries.
const written = {
  undefined: undefined, null: null, true: true, int: -5, int32max: 2 ** 31 - 1, pastInt32: 2 ** 31,
  double: 1.5, minusZero: -0, nan: NaN, bigint: -(2n ** 64n + 3n), zeroBigint: 0n,
  latin1: 'ab\u00e9', twoByte: 'a\u20ac', twoBytePadded: ['x', 'ab\u1234'], empty: '',
  object: { a: 1, 1: 2, b: [1, 2] }, indexKeys: { [2 ** 32]: 1, [2 ** 31]: 1, '-1': 1 }, nullProto: Object.create(null),
  dense: [1, 'two', null], holey: [1, , 3], arrayWithProps: Object.assign([1], { x: 2 }), emptyArray: [],
  date: new Date(5), regexp: /a.b/gimsuy, map: new Map([[1, { k: 2 }], ['s', null]]), set: new Set([1, 'a']),
  arrayBuffer: new ArrayBuffer(3), uint8: new Uint8Array([1, 2]), buffer: Buffer.from('ab'),
  float64: new Float64Array([1, -2.5]), dataView: new DataView(new ArrayBuffer(2)), int64: new BigInt64Array([1n, -1n]),
  offsetView: new Uint8Array(new ArrayBuffer(8), 2, 3), sharedView: (() => { const u = new Uint8Array(2); return [u, u]; })(),
  rangeError: Object.assign(new RangeError('m'), { stack: 'S' }), withCause,
  boxes: [new Boolean(true), new Boolean(false), new Number(1), new String('x'), Object(1n)],
  circular, sharedObject: (() => { const o = { n: 1 }; return { a: o, b: [o] }; })(),
  classInstance: new (class A { constructor() { this.x = 1; } })(), getter: { get a() { return 1; } },
};
for (const [name, value] of Object.entries(written)) console.log(name, hex(value));

// What cannot be cloned, with V8's message.
for (const value of [() => 1, Symbol('s'), Promise.resolve(), new WeakMap(), { f() {} }]) console.log(hex(value));

// Round trips keep types, contents, shared references and cycles.
const back = v8.deserialize(v8.serialize(written));
eq(back.circular.self, back.circular, 'a cycle comes back as a cycle');
eq(back.sharedObject.a, back.sharedObject.b[0], 'a shared object stays shared');
eq(back.sharedView[0], back.sharedView[1], 'a shared view stays shared');
eq(Object.getPrototypeOf(back.classInstance), Object.prototype, 'a class instance comes back plain');
eq(back.getter.a, 1, 'a getter is read once');
eq(back.buffer instanceof Buffer && back.buffer.toString(), 'ab', 'a Buffer comes back a Buffer');
eq(back.uint8 instanceof Uint8Array && !(back.uint8 instanceof Buffer), true, 'a Uint8Array comes back as one');
eq(back.float64.join(), '1,-2.5', 'a Float64Array comes back aligned');
eq(back.int64.join(), '1,-1', 'a BigInt64Array');
eq(back.dataView instanceof DataView && back.dataView.byteLength, 2, 'a DataView');
eq(back.offsetView.length, 3, 'a view at an offset keeps its length');
eq(back.regexp.flags, 'dgimsuy'.replace('d', ''), 'RegExp flags');
eq(back.map.get(1).k, 2, 'Map entries');
eq(back.holey.length === 3 && !(1 in back.holey), true, 'a hole stays a hole');
eq(back.arrayWithProps.x, 2, "an array's own properties");
eq(back.rangeError instanceof RangeError && back.rangeError.message, 'm', 'a RangeError');
eq(back.rangeError.stack, 'S', "an error's stack");
eq(Object.getOwnPropertyDescriptor(back.rangeError, 'message').enumerable, false, "an error's message is not enumerable");
eq(back.withCause.cause, 1, "an error's cause");
eq(Object.is(back.minusZero, -0) && Number.isNaN(back.nan), true, '-0 and NaN');
eq(back.bigint, -(2n ** 64n + 3n), 'a bigint of two words');
eq(back.boxes.map((b) => typeof b + ':' + b.valueOf()).join(), 'object:true,object:false,object:1,object:x,object:1',
  'boxed primitives');
eq(back.twoBytePadded[1], 'ab\u1234', 'a padded two-byte string');
eq(back.nullProto && Object.keys(back.nullProto).length, 0, 'an object without prototype');

// Bytes written by V8 that it never gets from the writer above: UTF-8 and
// uint32 tags, an object count check, a sparse array's number keys, a
// non-host view after its buffer.
eq(fromHex('ff0f5303e282ac'), '\u20ac', 'a UTF-8 string');
eq(fromHex('ff0f55ffffffff0f'), 4294967295, 'a uint32');
eq(fromHex('ff0f3f01410149022400 01'.replace(' ', ''))[0], 1, 'an object count check is skipped');
eq(fromHex('ff0d420200005642000200').length, 2, 'version 13, a view after its buffer');
eq(fromHex('ff0f420200005642000200') instanceof Uint8Array, true, 'a view after its buffer');

// Bad data fails as in V8.
throws(() => fromHex('0102'), { message: 'Unable to deserialize cloned data due to invalid or unsupported version.' },
  'a bad header');
throws(() => fromHex('ff10'), { message: 'Unable to deserialize cloned data due to invalid or unsupported version.' },
  'a version from the future');
for (const bytes of ['ff0f', 'ff0f99', 'ff0f6f', 'ff0f6f22016149027b05', 'ff0f5e00', 'ff0f220561']) {
  throws(() => fromHex(bytes), { name: 'Error', message: 'Unable to deserialize cloned data.' }, `bad data ${bytes}`);
}
throws(() => v8.deserialize('x'), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' }, 'deserialize takes bytes');

// The Serializer classes and their raw reads and writes.
const ser = new v8.Serializer();
ser.writeHeader();
ser.writeValue({ a: [1] });
ser.writeUint32(300);
ser.writeUint64(1, 2);
ser.writeDouble(1.5);
ser.writeRawBytes(Buffer.from('hi'));
ser.writeValue(new Uint8Array([5]));
const raw = ser.releaseBuffer();
console.log('raw', raw.toString('hex'), ser.releaseBuffer().length);
const des = new v8.Deserializer(raw);
eq(des.readHeader(), true, 'readHeader');
eq(des.getWireFormatVersion(), 15, 'wire format version');
eq(JSON.stringify(des.readValue()), '{"a":[1]}', 'readValue');
eq(des.readUint32(), 300, 'readUint32');
eq(des.readUint64().join(), '1,2', 'readUint64');
eq(des.readDouble(), 1.5, 'readDouble');
eq(des.readRawBytes(2).toString(), 'hi', 'readRawBytes');
eq(des.readValue()[0], 5, 'a Uint8Array without host handling');
throws(() => des.readUint32(), { message: 'ReadUint32() failed' }, 'reading past the end');
throws(() => fromHex('ff0f5c0e0100'), { name: 'TypeError' }, 'a host object of an unknown type');
throws(() => fromHex('ff0f5c01050100'), { message: 'ReadRawBytes() failed' }, 'a host object cut short');
throws(() => new v8.Deserializer('x'), { code: 'ERR_INVALID_ARG_TYPE' }, 'the Deserializer takes bytes');
class Custom extends v8.DefaultSerializer {
  _getDataCloneError(message) { return new TypeError(`custom: ${message}`); }
}
const custom = new Custom();
throws(() => custom.writeValue(Symbol.iterator), { name: 'TypeError', message: 'custom: Symbol(Symbol.iterator) could not be cloned.' },
  'a subclass makes the clone error');
const transfer = new v8.Serializer();
const shared = new ArrayBuffer(4);
transfer.transferArrayBuffer(3, shared);
transfer.writeHeader();
transfer.writeValue([shared]);
const transferred = transfer.releaseBuffer();
console.log('transfer', transferred.toString('hex'));
const receive = new v8.Deserializer(transferred);
receive.transferArrayBuffer(3, shared);
receive.readHeader();
eq(receive.readValue()[0], shared, 'a transferred ArrayBuffer is the one handed over');

// The rest of the module.
const heap = v8.getHeapStatistics();
console.log(Object.keys(heap).join());
eq(Object.values(heap).every((n) => typeof n === 'number' && n >= 0), true, 'heap statistics are numbers');
eq(heap.used_heap_size > 0 && heap.used_heap_size <= heap.total_heap_size, true, 'used within total');
eq(heap.heap_size_limit > heap.total_heap_size, true, 'a limit above the heap');
const spaces = v8.getHeapSpaceStatistics();
console.log(spaces.map((s) => s.space_name).join(), Object.keys(spaces[0]).join());
console.log(Object.keys(v8.getHeapCodeStatistics()).join());
eq(v8.cachedDataVersionTag(), v8.cachedDataVersionTag(), 'cachedDataVersionTag is stable');
eq(Number.isInteger(v8.cachedDataVersionTag()) && v8.cachedDataVersionTag() >= 0, true, 'cachedDataVersionTag is a uint32');
eq(v8.setFlagsFromString('--no-such-flag-here'), undefined, 'setFlagsFromString takes any string');
throws(() => v8.setFlagsFromString(1), { code: 'ERR_INVALID_ARG_TYPE' }, 'setFlagsFromString takes a string');
