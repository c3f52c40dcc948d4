// TextEncoder, TextDecoder (utf-8, utf-16le, latin1; fatal, ignoreBOM, stream),
// structuredClone.
'use strict';

function attempt(label, fn) {
  try {
    console.log(label, fn());
  } catch (e) {
    console.log(label, 'threw', e.name, e.code, e.message);
  }
}
const bytes = (...list) => Uint8Array.from(list);

// Globals that come from built-ins can be replaced before and after first use.
console.log('globals', typeof TextEncoder, typeof TextDecoder, typeof structuredClone, typeof DOMException,
  typeof atob, typeof btoa, typeof Buffer);
const originalClone = structuredClone;
globalThis.btoa = 'replaced before use';
structuredClone = 'replaced after use';
console.log('replaced', btoa, structuredClone);
structuredClone = originalClone;

const encoder = new TextEncoder();
console.log('encoding', encoder.encoding, encoder.encode('h\u00e9\u{1F600}'), encoder.encode(), encoder.encode('\ud800'));
const into = new Uint8Array(4);
console.log('encodeInto', encoder.encodeInto('h\u00e9llo', into), into, encoder.encodeInto('\u{1F600}x', new Uint8Array(3)));
console.log('not a Buffer', encoder.encode('x') instanceof Uint8Array, Buffer.isBuffer(encoder.encode('x')));

const utf8 = new TextDecoder();
console.log('labels', utf8.encoding, new TextDecoder(' UTF8 ').encoding, new TextDecoder('utf-16').encoding,
  new TextDecoder('latin1').encoding, new TextDecoder('ascii').encoding, utf8.fatal, utf8.ignoreBOM);
attempt('unknown label', () => new TextDecoder('foo'));
attempt('bad input', () => utf8.decode('text'));
console.log('decode', JSON.stringify(utf8.decode(bytes(0xef, 0xbb, 0xbf, 0x68, 0xc3, 0xa9, 0xff, 0xe2, 0x82))),
  JSON.stringify(utf8.decode(new Uint16Array([0x6968]))), JSON.stringify(utf8.decode(new Uint8Array([0x41, 0x42]).buffer)),
  JSON.stringify(utf8.decode()));
console.log('ignoreBOM', JSON.stringify(new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes(0xef, 0xbb, 0xbf, 0x41))));
attempt('fatal', () => new TextDecoder('utf-8', { fatal: true }).decode(bytes(0x41, 0xc3)));
console.log('fatal keeps real U+FFFD', JSON.stringify(new TextDecoder('utf-8', { fatal: true }).decode(bytes(0xef, 0xbf, 0xbd))));

// A character split across chunks comes out whole when streaming.
const euro = [0xe2, 0x82, 0xac];
const streaming = new TextDecoder();
const parts = [bytes(0xef, 0xbb), bytes(0xbf, euro[0]), bytes(euro[1]), bytes(euro[2], 0xf0, 0x9f), bytes(0x98, 0x80, 0xe2)];
console.log('stream', JSON.stringify(parts.map((p) => streaming.decode(p, { stream: true })).join('|') + '|' + streaming.decode()));
console.log('stream resets', JSON.stringify(streaming.decode(bytes(0xef, 0xbb, 0xbf, 0x41))));

const utf16 = new TextDecoder('utf-16le');
console.log('utf-16le', JSON.stringify(utf16.decode(bytes(0xff, 0xfe, 0x68, 0x00, 0x3d, 0xd8, 0x00, 0xde, 0x00, 0xdc, 0x41))));
const utf16s = new TextDecoder('utf-16le');
console.log('utf-16le stream', JSON.stringify([bytes(0x68), bytes(0x00, 0x3d), bytes(0xd8), bytes(0x00, 0xde)]
  .map((p) => utf16s.decode(p, { stream: true })).join('|') + '|' + utf16s.decode()));
attempt('utf-16le fatal', () => new TextDecoder('utf-16le', { fatal: true }).decode(bytes(0x3d, 0xd8)));
console.log('latin1', JSON.stringify(new TextDecoder('latin1').decode(bytes(0x41, 0xe9, 0xff, 0xef, 0xbb, 0xbf))));

// structuredClone keeps types, shared references and cycles.
const shared = { n: 1 };
const original = {
  date: new Date(0), re: /a+/gi, map: new Map([[1, shared]]), set: new Set([shared]), list: [1, , 3],
  u8: new Uint8Array([1, 2, 3]), big: 10n, boxed: new String('s'), err: new RangeError('boom'), nested: { shared },
  buf: Buffer.from('hi'), undef: undefined, neg0: -0,
};
original.self = original;
const copy = structuredClone(original);
console.log('clone', copy.self === copy, copy !== original, copy.map.get(1) === copy.nested.shared, copy.set.has(copy.nested.shared),
  copy.date instanceof Date, copy.date.getTime(), copy.re.source, copy.re.flags, copy.list.length, 1 in copy.list,
  copy.u8, copy.big, typeof copy.boxed, copy.err instanceof RangeError, copy.err.message, Object.is(copy.neg0, -0),
  'undef' in copy, Buffer.isBuffer(copy.buf), copy.buf instanceof Uint8Array);
class Point { constructor() { this.x = 1; } }
const point = structuredClone(new Point());
console.log('class instance', point instanceof Point, point.x, Object.getPrototypeOf(point) === Object.prototype);
const view = new Uint8Array([9, 8, 7, 6]).subarray(1, 3);
const viewCopy = structuredClone(view);
console.log('view', viewCopy, viewCopy.byteOffset, viewCopy.buffer.byteLength);
for (const [label, value] of [['function', () => 1], ['symbol', Symbol('s')], ['promise', Promise.resolve()],
  ['weakmap', new WeakMap()], ['nested function', { f() {} }]]) {
  attempt(label, () => structuredClone(value));
}
attempt('no argument', () => structuredClone());
