// assert: every assertion's failure (message, code, operator, generatedMessage), including
// the line diffs of strict comparisons, the matchers of throws/rejects, and assert/strict.
'use strict';
const assert = require('assert');

const show = (err) => JSON.stringify({
  name: err.name, code: err.code, message: err.message, generated: err.generatedMessage, operator: err.operator,
});
function check(label, fn) {
  try {
    fn();
    console.log(label, 'passed');
  } catch (err) {
    console.log(label, show(err));
  }
}

class Foo { constructor() { this.x = 1; } }
const long = Array.from({ length: 30 }, (_, i) => i);
const cases = {
  strictNumbers: () => assert.strictEqual(1, 2),
  strictStrings: () => assert.strictEqual('hello world', 'hello there'),
  strictCaret: () => assert.strictEqual('hello world long enough text here', 'hello world long enough text hera'),
  strictCustom: () => assert.strictEqual(1, 2, 'mine'),
  strictCustomDiff: () => assert.deepStrictEqual({ a: 1 }, { a: 2 }, 'mine'),
  strictZero: () => assert.strictEqual(0, -0),
  strictNaN: () => assert.strictEqual(NaN, NaN),
  strictObjects: () => assert.strictEqual({ a: 1 }, { a: 1 }),
  loose: () => assert.equal(1, 2),
  looseObjects: () => assert.equal({ a: 1 }, { a: 1 }),
  looseOk: () => assert.equal('1', 1),
  notEqual: () => assert.notEqual(1, '1'),
  notEqualCustom: () => assert.notEqual(1, 1, 'm'),
  notStrict: () => assert.notStrictEqual(1, 1),
  notStrictLong: () => assert.notStrictEqual('a\nb', 'a\nb'),
  deepNested: () => assert.deepStrictEqual({ a: [1, { b: 2 }] }, { a: [1, { b: 3 }] }),
  deepSorted: () => assert.deepStrictEqual({ b: 1, a: 2 }, { b: 1, a: 3 }),
  deepMap: () => assert.deepStrictEqual(new Map([['a', 1]]), new Map([['a', 2]])),
  deepSet: () => assert.deepStrictEqual(new Set([1]), new Set([2])),
  deepLongArray: () => assert.deepStrictEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [1, 2, 3, 4, 5, 6, 7, 8, 9, 11]),
  deepExtra: () => assert.deepStrictEqual([1, 2, 3], [1, 2, 3, 4]),
  deepSkipped: () => assert.deepStrictEqual({ x: long.slice(0, 10), y: 1 }, { x: long.slice(0, 10), y: 2 }),
  deepWide: () => assert.deepStrictEqual([{ a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8 }], [{ a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 9 }]),
  deepTypes: () => assert.deepStrictEqual(1, '1'),
  deepSymbols: () => assert.deepStrictEqual({ a: Symbol('s') }, { a: Symbol('s') }),
  deepClass: () => assert.deepStrictEqual(new Foo(), { x: 1 }),
  deepNullProto: () => assert.deepStrictEqual(Object.create(null), {}),
  deepLeaves: () => assert.deepStrictEqual([new Date(0), /x/g, null, undefined, 's'], [new Date(1), /x/g, null, undefined, 's']),
  deepHoles: () => assert.deepStrictEqual([1, , 3], [1, undefined, 3]), // eslint-disable-line no-sparse-arrays
  deepManyLines: () => assert.deepStrictEqual(long.map((i) => ({ i })), long.map((i) => ({ i: i === 15 ? -1 : i }))),
  deepLoose: () => assert.deepEqual({ a: 1 }, { a: 2 }),
  deepLooseOk: () => assert.deepEqual({ a: 1, b: [2] }, { a: '1', b: ['2'] }),
  deepLooseLong: () => assert.deepEqual(new Array(3).fill('x'.repeat(300)), []),
  notDeepLoose: () => assert.notDeepEqual({ a: 1 }, { a: 1 }),
  notDeepLooseDiffers: () => assert.notDeepEqual(1, '1'),
  notDeepStrict: () => assert.notDeepStrictEqual(long, long.slice()),
  okZero: () => assert.ok(0, 'zero is falsy'),
  okNoArgs: () => assert.ok(),
  okError: () => assert(false, new TypeError('own error')),
  failBare: () => assert.fail(),
  failMessage: () => assert.fail('boom'),
  match: () => assert.match('abc', /x/),
  matchNotString: () => assert.match(5, /x/),
  doesNotMatch: () => assert.doesNotMatch('abc', /b/),
  ifError: () => assert.ifError(new Error('x')),
  ifErrorString: () => assert.ifError('boom'),
  ifErrorNull: () => assert.ifError(null),
  missingArgs: () => assert.strictEqual(1),
  matchBadRegExp: () => assert.match('x', 'x'),
};
for (const [label, fn] of Object.entries(cases)) check(label, fn);

const boom = () => { throw new Error('hello'); };
const throwsCases = {
  noThrow: () => assert.throws(() => {}),
  noThrowClass: () => assert.throws(() => {}, TypeError, 'msg'),
  noThrowMessage: () => assert.throws(() => {}, 'msg'),
  wrongClass: () => assert.throws(boom, TypeError),
  primitiveThrown: () => assert.throws(() => { throw 5; }, TypeError), // eslint-disable-line no-throw-literal
  rightClass: () => assert.throws(boom, Error),
  regexpMiss: () => assert.throws(boom, /x/),
  regexpHit: () => assert.throws(boom, /hel+o/),
  objectMiss: () => assert.throws(boom, { message: 'f' }),
  objectRegExp: () => assert.throws(boom, { message: /hel/, name: 'TypeError' }),
  objectHit: () => assert.throws(boom, { message: /^h/, name: 'Error' }),
  errorInstance: () => assert.throws(boom, new Error('f')),
  validatorFalse: () => assert.throws(boom, (e) => false),
  validatorNamed: () => assert.throws(boom, function check(e) { return 5; }),
  validatorTrue: () => assert.throws(boom, (e) => e.message === 'hello'),
  emptyObject: () => assert.throws(boom, {}),
  badMatcher: () => assert.throws(boom, 5),
  notFunction: () => assert.throws('x'),
  doesNotThrow: () => assert.doesNotThrow(boom),
  doesNotThrowMessage: () => assert.doesNotThrow(boom, 'msg'),
  doesNotThrowOther: () => assert.doesNotThrow(boom, TypeError),
  doesNotThrowOk: () => assert.doesNotThrow(() => 1),
};
for (const [label, fn] of Object.entries(throwsCases)) check(label, fn);

// Which pairs deepStrictEqual and deepEqual accept, over the awkward kinds of values.
const sym = Symbol('s');
const pairs = [
  [new Error('x', { cause: 1 }), new Error('x', { cause: 2 })],
  [Object.assign(new Error('x'), { code: 1 }), Object.assign(new Error('x'), { code: 2 })],
  [[1, 2], [2, 1]], [new Set([1, '1']), new Set(['1', 1])], [new Set([1]), new Set(['1'])],
  [new Map([[1, 'a']]), new Map([['1', 'a']])], [{ a: undefined }, {}], [{ a: undefined }, { b: undefined }],
  [new Number(1), 1], [Object(1), Object(1)], [new String('a'), new String('a')],
  [[1], { 0: 1, length: 1 }], [new Date('x'), new Date('x')], [new Date(0), 0],
  [/a/, /a/], [Object.assign(/a/, { x: 1 }), /a/], [Object.assign([1], { x: 1 }), [1]],
  [new Float64Array([0]), new Float64Array([-0])], [new Float64Array([NaN]), new Float64Array([NaN])],
  [new ArrayBuffer(2), new ArrayBuffer(2)], [new ArrayBuffer(2), new Uint8Array(2)],
  [{ [sym]: 1 }, { [sym]: 1 }], [{ [sym]: 1 }, { [sym]: 2 }], [Object.create({ a: 1 }), {}],
  [function f() {}, function f() {}], [null, undefined], [null, {}], ['', 0], [[null], [undefined]],
  [new Set([{ a: 1 }, { a: 2 }]), new Set([{ a: 2 }, { a: 1 }])], [new Set([{ a: 1 }, { a: 1 }]), new Set([{ a: 1 }, { a: 2 }])],
  [new Map([[{}, 1]]), new Map([[{}, '1']])], [[1, , 3], [1, undefined, 3]], // eslint-disable-line no-sparse-arrays
  [new WeakMap(), new WeakMap()], [Promise.resolve(), Promise.resolve()], [1n, 1], [Object(1n), Object(1n)],
  [new Boolean(true), new Boolean(false)], [[0], [-0]], [{ a: NaN }, { a: NaN }],
  [Object.defineProperty({}, 'x', { value: 1 }), {}], [(function () { return arguments; })(1), [1]],
];
const verdict = (fn) => pairs.map(([a, b]) => { try { fn(a, b); return 'T'; } catch { return 'F'; } }).join('');
console.log('strict', verdict(assert.deepStrictEqual));
console.log('loose ', verdict(assert.deepEqual));
console.log('not   ', verdict(assert.notDeepStrictEqual));

const made = new assert.AssertionError({ actual: 1, expected: 2, operator: 'strictEqual' });
console.log(show(made), made.actual, made.expected, Object.keys(made).join(','), String(made).split('\n')[0]);
const custom = new assert.AssertionError({ message: 'x' });
console.log(show(custom), made instanceof Error, assert.AssertionError.name);
check('noOptions', () => new assert.AssertionError());

const strict = require('assert/strict');
console.log(strict === assert.strict, strict.strict === strict, strict.equal === assert.strictEqual, strict.deepEqual === assert.deepStrictEqual);
check('strictEqual', () => strict.equal(1, '1'));
check('strictDeep', () => strict.deepEqual([1], ['1']));
check('strictCallable', () => strict(false, 'as ok'));

(async () => {
  const rejectsCases = {
    resolved: () => assert.rejects(Promise.resolve(1)),
    resolvedFn: () => assert.rejects(async () => 1, TypeError),
    rejectedMatch: () => assert.rejects(Promise.reject(new TypeError('t')), TypeError),
    rejectedMiss: () => assert.rejects(async () => { throw new Error('e'); }, { message: 'x' }),
    notPromise: () => assert.rejects(() => 5),
    badArgument: () => assert.rejects(5),
    doesNotReject: () => assert.doesNotReject(Promise.reject(new Error('no'))),
    doesNotRejectOk: () => assert.doesNotReject(async () => 1),
  };
  for (const [label, fn] of Object.entries(rejectsCases)) {
    await fn().then(() => console.log(label, 'passed'), (err) => console.log(label, show(err)));
  }
})();
