// Buffer: encodings both ways, byte access, searching, errors and how it prints.
'use strict';

const { Buffer: ModuleBuffer, atob: moduleAtob, kMaxLength } = require('buffer');

function attempt(label, fn) {
  try {
    console.log(label, fn());
  } catch (e) {
    console.log(label, 'threw', e.name, e.code, e.message);
  }
}

console.log('same object', ModuleBuffer === Buffer, require('node:buffer').Buffer === Buffer, moduleAtob === atob);
console.log('kMaxLength', kMaxLength);

// Every encoding, with text that exercises its edges.
const text = 'héllo wörld ✓ \u{1F600}';
for (const encoding of ['utf8', 'utf-8', 'ucs2', 'utf16le', 'latin1', 'binary', 'ascii', 'base64', 'base64url', 'hex']) {
  const bytes = Buffer.from(text, encoding);
  console.log(encoding, bytes.length, Buffer.byteLength(text, encoding), bytes.toString(encoding));
}
const raw = Buffer.from([0, 1, 0x7f, 0x80, 0xfe, 0xff, 0x41]);
for (const encoding of ['hex', 'base64', 'base64url', 'latin1', 'ascii', 'ucs2']) {
  const shown = raw.toString(encoding);
  console.log('bytes as', encoding, JSON.stringify(shown), Buffer.from(shown, encoding).equals(raw));
}

// Malformed input: replacement characters, lone surrogates, lenient base64 and hex.
const malformed = [
  [0xc0, 0x80], [0xe0, 0x80, 0x41], [0xed, 0xa0, 0x80], [0xf4, 0x90, 0x80, 0x80], [0xf0, 0x9f, 0x98],
  [0xf0, 0x9f, 0x98, 0x41], [0x80, 0xbf], [0xf5, 0xff, 0xfe], [0xc3], [0xe2, 0x82], [0xef, 0xbf, 0xbd],
  [0xf0, 0x90, 0x80, 0x80, 0xc2, 0xa0],
];
for (const bytes of malformed) {
  const text = Buffer.from(bytes).toString();
  console.log('utf8', Buffer.from(bytes).toString('hex'), JSON.stringify(text), text.length);
}
console.log('lone surrogates', Buffer.from('\ud800x\udc00'), Buffer.from('\ud83d', 'ucs2'));
for (const s of ['aGk=aGk=', 'aGk', 'a Gk=', 'aGk*aGk', '_-_-', '=aGk', 'a']) {
  console.log('base64', JSON.stringify(s), Buffer.from(s, 'base64'), Buffer.byteLength(s, 'base64'));
}
console.log('hex stops at bad pair', Buffer.from('abzc12', 'hex'), Buffer.from('abc', 'hex'));

// Reading and writing numbers.
const num = Buffer.alloc(24);
console.log(num.writeUInt32BE(0xdeadbeef, 0), num.writeInt16LE(-2, 4), num.writeUInt8(255, 6), num.writeInt8(-1, 7));
console.log(num.readUInt32BE(0).toString(16), num.readUInt32LE(0).toString(16), num.readInt32BE(0), num.readInt16LE(4),
  num.readUInt16BE(4), num.readUInt8(6), num.readInt8(7), num.readUIntBE(0, 3), num.readIntLE(0, 6));
console.log(num.writeDoubleLE(Math.PI, 8), num.readDoubleLE(8), num.writeFloatBE(1.5, 16), num.readFloatBE(16));
num.writeBigInt64LE(-5n, 8);
num.writeBigUInt64BE(2n ** 63n + 1n, 16);
// Compared rather than printed: the engine's BigInt printing trips the sanitizers from 2 ** 63 on.
console.log(num.readBigInt64LE(8), num.readBigUInt64BE(16) === 2n ** 63n + 1n, num.readBigUint64BE(16) === 2n ** 63n + 1n,
  num.writeUIntLE(0x123456, 0, 3), num);

// Argument errors carry Node's codes and messages.
const small = Buffer.from('hello');
attempt('read past end', () => small.readUInt16LE(4));
attempt('fractional offset', () => small.readUInt8(1.5));
attempt('string offset', () => small.readUInt8('1'));
attempt('byteLength 7', () => small.readUIntLE(0, 7));
attempt('int8 range', () => small.writeInt8(200));
attempt('uint32 range', () => small.writeUInt32LE(2 ** 32));
attempt('too small for double', () => small.readDoubleLE());
attempt('alloc -1', () => Buffer.alloc(-1));
attempt('alloc string', () => Buffer.alloc('5'));
attempt('concat non-array', () => Buffer.concat(1));
attempt('concat bad item', () => Buffer.concat([Buffer.from('a'), 1]));
attempt('unknown encoding', () => small.toString('nope'));
attempt('from unknown encoding', () => Buffer.from('abc', 'nope'));
attempt('from number', () => Buffer.from(5));
attempt('equals non-buffer', () => small.equals('hello'));
attempt('write past end', () => small.write('x', 6));
attempt('bigint range', () => small.writeBigInt64LE(1n));

// Views, copies, comparison, search, fill.
const word = Buffer.from('hello world');
const view = word.subarray(6);
view[0] = 0x57;
console.log('shared memory', word.toString(), word.slice(-5, -2).toString(), Buffer.isBuffer(view), view instanceof Uint8Array);
const target = Buffer.alloc(8, '.');
console.log('copy', word.copy(target, 2, 0, 5), target.toString(), word.copy(target, 6), target.toString());
console.log('concat', Buffer.concat([Buffer.from('ab'), new Uint8Array([99]), Buffer.from('de')], 4));
console.log('compare', Buffer.compare(Buffer.from('a'), Buffer.from('b')), Buffer.from('b').compare(Buffer.from('abc')),
  Buffer.from('abc').compare(Buffer.from('abc')), Buffer.from('abc').compare(Buffer.from('xbcx'), 1, 3, 1),
  [Buffer.from('b'), Buffer.from('a'), Buffer.from('ab')].sort(Buffer.compare).map(String).join());
console.log('indexOf', word.indexOf('o'), word.indexOf('o', 5), word.indexOf(Buffer.from('orl')), word.indexOf(0x6c, -3),
  word.indexOf('zz'), word.indexOf(''), word.includes('World'), word.lastIndexOf('o'), word.indexOf('6f', 'hex'));
console.log('fill', Buffer.alloc(5, 'ab'), Buffer.alloc(4, 0x101), Buffer.from('abcdef').fill('xyz', 1, 5).toString(),
  Buffer.alloc(4).fill('aGk=', 'base64'));
console.log('json', JSON.stringify(Buffer.from('hi')), Buffer.from(JSON.parse(JSON.stringify(Buffer.from('hi')))).toString());
console.log('from', Buffer.from(new Uint16Array([1, 2]).buffer), Buffer.from([257, -1, 'x']), Buffer.from(Buffer.from('copy')).toString());
console.log('isEncoding', Buffer.isEncoding('UTF-8'), Buffer.isEncoding('base64url'), Buffer.isEncoding(''), Buffer.isEncoding('utf32'));

// Printing.
console.log(Buffer.from('hi'), Buffer.alloc(0), [Buffer.from([1, 2])], { data: Buffer.from('xyz') });
console.log(Buffer.alloc(51, 0xab));
console.log(String(Buffer.from('plain')), `${Buffer.from('template')}`);

// atob and btoa.
console.log(btoa('hi'), btoa('\xff\xfe'), atob(' aG k= '), JSON.stringify(atob('//79')));
attempt('btoa wide', () => btoa('\u0100'));
attempt('atob bad length', () => atob('a'));
attempt('atob bad char', () => atob('a*bc'));

// Large text round trip at native speed.
const big = Buffer.alloc(6 * 700000, 'añ✓');
const decoded = big.toString();
console.log('large', decoded.length, Buffer.byteLength(decoded), Buffer.from(decoded).equals(big),
  Buffer.from(big.toString('base64'), 'base64').equals(big), Buffer.from(big.toString('hex'), 'hex').equals(big));
