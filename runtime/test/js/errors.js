// Node's argument errors name what they received alike whether a native half
// (process.chdir, the exit code) or a JavaScript half (path, Buffer) checked it.
'use strict';
const path = require('path');
const { throws } = require('./support/check');

const received = [
  [1, 'type number (1)'],
  [-0, 'type number (-0)'],
  [12n, 'type bigint (12n)'],
  [true, 'type boolean (true)'],
  [Symbol('s'), 'type symbol (Symbol(s))'],
  [function named() {}, 'function named'],
  [(() => () => {})(), 'function '],
  [null, 'null'],
  [{}, 'an instance of Object'],
  [[], 'an instance of Array'],
  [Object.create(null), '[Object: null prototype] {}'],
];
for (const [value, text] of received) {
  throws(() => process.chdir(value), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
    message: `The "directory" argument must be of type string. Received ${text}` }, `native: ${text}`);
  throws(() => path.join(value), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
    message: `The "path" argument must be of type string. Received ${text}` }, `JavaScript: ${text}`);
}

// Strings: cut past 28 characters, quoted in double quotes when they hold a single one.
const strings = [
  ['a'.repeat(28), `'${'a'.repeat(28)}'`],
  ['a'.repeat(29), `'${'a'.repeat(25)}...'`],
  ["it's", '"it\'s"'],
  [`it's ${'b'.repeat(30)}`, `"it's ${'b'.repeat(20)}..."`],
];
for (const [value, text] of strings) {
  throws(() => { process.exitCode = value; }, { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
    message: `The "code" argument must be of type number. Received type string (${text})` }, `native: ${text}`);
  throws(() => Buffer.alloc(1).readUInt8(value), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
    message: `The "offset" argument must be of type number. Received type string (${text})` }, `JavaScript: ${text}`);
}
