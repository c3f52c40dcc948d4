// string_decoder: characters split across chunks in every encoding, the flush at end(), and
// argument errors.
'use strict';
const { StringDecoder } = require('string_decoder');

const cases = [
  ['utf8', [[0xe2], [0x82], [0xac, 0xe2]]],
  ['utf8', [[0xf0, 0x9f], [0x98, 0x80, 0x41]]],
  ['utf8', [[0xf0, 0x9f], [0x41]]],
  ['utf8', [[0xff, 0xf0]]],
  ['utf8', [[0xc3, 0xa9, 0x9f]]],
  ['utf8', [[0x61, 0x62]]],
  ['utf16le', [[0x3d, 0xd8], [0x00, 0xde]]],
  ['utf16le', [[0x61, 0x00, 0x62], [0x00]]],
  ['utf16le', [[0x3d, 0xd8]]],
  ['utf16le', [[0x3d, 0xd8, 0x61]]],
  ['base64', [[0x61, 0x62, 0x63, 0x64], [0x65], [0x66]]],
  ['base64', [[0x61, 0x62, 0x63, 0x64]]],
  ['base64url', [[0xfb, 0xff], [0xfe, 0x01]]],
  ['hex', [[0x01, 0xab], [0xff]]],
  ['latin1', [[0xe9, 0x41]]],
  ['ascii', [[0x41, 0x42]]],
];
for (const [encoding, chunks] of cases) {
  const decoder = new StringDecoder(encoding);
  const parts = chunks.map((c) => decoder.write(Buffer.from(c)));
  parts.push(decoder.end());
  console.log(encoding, JSON.stringify(parts));
}

// Typed arrays and end() with a last chunk; the decoder can be reused after end().
const d = new StringDecoder('utf8');
console.log(JSON.stringify([d.write(new Uint8Array([0xe2, 0x82])), d.end(Buffer.from([0xac])), d.write(Buffer.from('ok'))]));
console.log(JSON.stringify(new StringDecoder().write('passes strings through')));
console.log(['UTF-8', 'UCS2', 'binary', 'Latin1', undefined, 'utf-16le'].map((e) => new StringDecoder(e).encoding).join(' '));

// A long multi-byte text cut at every possible place decodes unchanged.
const text = 'añ€😀z'.repeat(3);
const bytes = Buffer.from(text);
let ok = true;
for (let cut = 0; cut <= bytes.length; cut++) {
  const dec = new StringDecoder('utf8');
  if (dec.write(bytes.subarray(0, cut)) + dec.write(bytes.subarray(cut)) + dec.end() !== text) ok = false;
}
console.log('every cut', ok);

for (const bad of [() => new StringDecoder('nope'), () => new StringDecoder('utf8').write(5), () => new StringDecoder('utf8').write({})]) {
  try {
    bad();
    console.log('no error');
  } catch (err) {
    console.log(err.name, err.code, err.message);
  }
}
