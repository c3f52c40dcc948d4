// util.format and util.inspect print what console.log prints.
const { eq } = require('./support/check');
const util = require('util');

eq(util.format('%s=%d %i %j', 'a', 5.5, '42px', { x: [1] }), 'a=5.5 42 {"x":[1]}', 'format placeholders');
eq(util.format('%s', 'a', 'extra', 3), 'a extra 3', 'format extra arguments');
eq(util.format(1, '%s', null), '1 %s null', 'format without a format string');
eq(util.format('100%%'), '100%%', 'a lone format string is left as it is');
eq(util.format('100%% %s', 'x'), '100% x', 'percent escape');
eq(util.inspect({ a: { b: { c: { d: 1 } } } }), '{ a: { b: { c: [Object] } } }', 'default depth 2');
eq(util.inspect({ a: { b: { c: { d: 1 } } } }, { depth: 0 }), '{ a: [Object] }', 'depth 0');
eq(util.inspect({ a: { b: { c: { d: 1 } } } }, { depth: null }), '{\n  a: { b: { c: { d: 1 } } }\n}',
   'depth null shows everything');
eq(util.inspect([1, 'two', [3]]), "[ 1, 'two', [ 3 ] ]", 'arrays and strings');
eq(util.inspect('it\'s'), `"it's"`, 'quotes');
eq(util.inspect(new Map([[1, { a: 1 }]])), 'Map(1) { 1 => { a: 1 } }', 'maps');
eq(util.inspect([1], { showHidden: true }), '[ 1, [length]: 1 ]', 'showHidden');
const cyclic = { name: 'c' };
cyclic.self = cyclic;
eq(util.inspect(cyclic), "<ref *1> { name: 'c', self: [Circular *1] }", 'cycles');
console.log(util.format('%o', { f() {} }));
console.log(util.inspect(new Error('shown').message));

// The pieces built on the inspector, promisify/callbackify round trips, inherits and
// deprecate, the type checks over a table of values, and deep strict equality.
console.log(util.format('%s=%d %j %%', 'a', 42, { x: [1] }), util.format('x', 1, 'y'));
console.log(util.inspect({ a: { b: { c: { d: 1 } } } }), util.inspect({ a: { b: { c: {} } } }, { depth: 0 }));
console.log(util.inspect('str'), util.inspect.custom === Symbol.for('nodejs.util.inspect.custom'));
console.log(util.inspect.defaultOptions.depth, util.inspect({ a: { b: {} } }, false, 0));

const fs = { read(name, cb) { setTimeout(() => (name === 'bad' ? cb(new Error(`no ${name}`)) : cb(null, name.length, 'extra')), 1); } };
const read = util.promisify(fs.read);
const custom = function () {};
custom[util.promisify.custom] = () => Promise.resolve('from custom');
console.log(util.promisify(custom) === custom[util.promisify.custom], util.promisify.custom === Symbol.for('nodejs.util.promisify.custom'));

function Base() { this.base = true; }
Base.prototype.hello = function () { return 'hello'; };
function Derived() { Base.call(this); }
util.inherits(Derived, Base);
const d = new Derived();
console.log(d.hello(), d.base, Derived.super_ === Base, d instanceof Base);

const warnings = [];
const originalEmitWarning = process.emitWarning;
process.emitWarning = (...args) => warnings.push(args.slice(0, 3).join('|'));
const old = util.deprecate((x) => x * 2, 'old() is deprecated', 'DEP_TEST');
const again = util.deprecate(() => 0, 'same code again', 'DEP_TEST');
console.log(old(1), old(2), again(), warnings);
process.emitWarning = originalEmitWarning;

const values = {
  promise: Promise.resolve(), regexp: /x/g, date: new Date(0), map: new Map(), set: new Set(),
  weakmap: new WeakMap(), arraybuffer: new ArrayBuffer(2), u8: new Uint8Array(2), f64: new Float64Array(1),
  dataview: new DataView(new ArrayBuffer(1)), asyncfn: async () => {}, genfn: function* () {},
  gen: (function* () {})(), error: new TypeError('t'), num: Object(1), str: Object('s'), sym: Object(Symbol('s')),
  args: (function () { return arguments; })(), mapiter: new Map().keys(), plain: {}, fake: { [Symbol.toStringTag]: 'Date' },
  protoRegExp: RegExp.prototype, primitive: 5,
};
const checks = ['isPromise', 'isRegExp', 'isDate', 'isMap', 'isSet', 'isWeakMap', 'isArrayBuffer',
  'isAnyArrayBuffer', 'isArrayBufferView', 'isTypedArray', 'isUint8Array', 'isFloat64Array', 'isDataView',
  'isAsyncFunction', 'isGeneratorFunction', 'isGeneratorObject', 'isNativeError', 'isNumberObject',
  'isStringObject', 'isSymbolObject', 'isBoxedPrimitive', 'isArgumentsObject', 'isMapIterator'];
for (const [name, value] of Object.entries(values)) {
  console.log(name, checks.filter((c) => util.types[c](value)).join(' '));
}

const same = [[1, 1], [NaN, NaN], [0, -0], [[1, [2]], [1, [2]]], [{ a: 1 }, { a: '1' }], [new Date(1), new Date(1)],
  [new Set([{ a: 1 }, 2]), new Set([2, { a: 1 }])], [new Map([[{ k: 1 }, 'v']]), new Map([[{ k: 1 }, 'v']])],
  [new Map([[1, 'a']]), new Map([[1, 'b']])], [/a/g, /a/i], [Object.create(null), {}], [[1, 2], { 0: 1, 1: 2 }],
  [new Uint8Array([1, 2]), new Uint8Array([1, 2])], [new Uint8Array([1]), new Int8Array([1])],
  [{ [Symbol.for('s')]: 1 }, {}], [new Error('x'), new Error('x')], [new Error('x'), new TypeError('x')],
  [Object(1), Object(1)], [Object(1), Object(2)], [[, 1], [undefined, 1]]];
console.log(same.map(([a, b]) => (util.isDeepStrictEqual(a, b) ? 'T' : 'F')).join(''));
const cyclic1 = { name: 'c' };
cyclic1.self = cyclic1;
const cyclic2 = { name: 'c' };
cyclic2.self = cyclic2;
console.log(util.isDeepStrictEqual(cyclic1, cyclic2), util.isArray([]), util.isPrimitive(null), util.isError(new Error()));
console.log(JSON.stringify(util.stripVTControlCharacters('\u001b[31mred\u001b[39m')), JSON.stringify(util.toUSVString('a\ud800b')));
console.log(util.TextEncoder === globalThis.TextEncoder, util.TextDecoder === globalThis.TextDecoder);

for (const bad of [() => util.promisify(1), () => util.callbackify('x'), () => util.inherits(function () {}, 2),
  () => util.inherits(null, Base), () => util.callbackify(async () => 1)(1)]) {
  try {
    bad();
    console.log('no error');
  } catch (err) {
    console.log(err.name, err.code, err.message);
  }
}

(async () => {
  console.log('promisified', await read('abcd'));
  try {
    await read('bad');
  } catch (err) {
    console.log('promisified rejection', err.message);
  }
  const cbOk = util.callbackify(async (x) => x + 1);
  const cbNull = util.callbackify(() => Promise.reject(null));
  const cbErr = util.callbackify(async () => { throw new Error('bad'); });
  console.log(cbOk.name, cbOk.length);
  cbOk(1, (err, value) => console.log('callbackified', err, value));
  cbNull((err) => console.log('falsy', err.code, err.message, err.reason));
  cbErr((err) => console.log('rejected', err.message));
})();

// libuv's error names and messages, as Node gives them.
const errorMap = util.getSystemErrorMap();
for (const name of ['ENOENT', 'EACCES', 'EEXIST', 'EPIPE', 'EOF', 'ECONNREFUSED', 'EAI_NONAME']) {
  const errno = [...errorMap].find(([, [n]]) => n === name)[0];
  eq(util.getSystemErrorName(errno), name, `getSystemErrorName(${name})`);
  eq(errorMap.get(errno)[1], {
    ENOENT: 'no such file or directory', EACCES: 'permission denied', EEXIST: 'file already exists',
    EPIPE: 'broken pipe', EOF: 'end of file', ECONNREFUSED: 'connection refused',
    EAI_NONAME: 'unknown node or service',
  }[name], `its message (${name})`);
}
eq(util.getSystemErrorName(-99999), 'Unknown system error -99999', 'an unknown error number');
eq(errorMap === util.getSystemErrorMap(), false, 'a new map each time');
for (const bad of [0, 1, -1.5, NaN, -Infinity, 2 ** 60 * -1]) {
  try {
    util.getSystemErrorName(bad);
    console.log('FAIL no error for', bad);
  } catch (err) {
    console.log('getSystemErrorName', bad, err.code, err.message);
  }
}
try {
  util.getSystemErrorName('-2');
} catch (err) {
  console.log('getSystemErrorName string', err.code, err.message);
}
