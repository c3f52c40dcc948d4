// assert: Node's assertion functions; failures throw AssertionError with code ERR_ASSERTION,
// `actual`, `expected`, `operator` and `generatedMessage`, worded as Node words them.
'use strict';

const { inspect } = internalBinding('util');
const { codes, validateFunction } = require('internal/errors');
const { isDeepEqual, isDeepStrictEqual } = require('internal/deep_equal');
const { describeFailure, failedCallText } = require('internal/assert_message');

class AssertionError extends Error {
  constructor(options) {
    if (options === null || typeof options !== 'object') {
      throw new codes.ERR_INVALID_ARG_TYPE('options', 'Object', options);
    }
    const { message, actual, expected, operator, stackStartFn } = options;
    const custom = message !== undefined && message !== null;
    super(custom && operator !== 'strictEqual' && operator !== 'deepStrictEqual'
      ? String(message)
      : describeFailure(actual, expected, operator, custom ? String(message) : undefined));
    Object.defineProperty(this, 'name', {
      value: 'AssertionError', enumerable: false, writable: true, configurable: true,
    });
    this.generatedMessage = !custom;
    this.code = 'ERR_ASSERTION';
    this.actual = actual;
    this.expected = expected;
    this.operator = operator;
    if (typeof Error.captureStackTrace === 'function') {
      Error.captureStackTrace(this, stackStartFn || undefined);
    }
    // The stack's first line names the code, as Node prints it.
    if (typeof this.stack === 'string' && this.stack.startsWith('AssertionError: ')) {
      Object.defineProperty(this, 'stack', {
        value: `AssertionError [ERR_ASSERTION]: ${this.stack.slice(16)}`,
        enumerable: false, writable: true, configurable: true,
      });
    }
  }

  toString() {
    return `${this.name} [${this.code}]: ${this.message}`;
  }
}

function fail(details) {
  if (details.message instanceof Error) throw details.message;
  throw new AssertionError(details);
}

// A failure whose text is ours unless the caller gave one.
function failWith(details, callerMessage) {
  const err = new AssertionError(details);
  err.generatedMessage = !callerMessage;
  throw err;
}

function requireTwo(count) {
  if (count < 2) throw new codes.ERR_MISSING_ARGS('actual', 'expected');
}

function checkValue(stackStartFn, args) {
  if (args.length === 0) {
    const err = new AssertionError({ message: 'No value argument passed to `assert.ok()`', operator: '==', stackStartFn });
    err.generatedMessage = true;
    throw err;
  }
  const [value, message] = args;
  if (value) return;
  if (message instanceof Error) throw message;
  let text = message;
  if (message === undefined) {
    const call = failedCallText(stackStartFn);
    text = call === null ? `${inspect(value)} == true`
      : `The expression evaluated to a falsy value:\n\n  ${call}\n`;
  }
  const err = new AssertionError({ actual: value, expected: true, operator: '==', stackStartFn, message: text });
  err.generatedMessage = message === undefined;
  throw err;
}

function ok(...args) {
  checkValue(ok, args);
}

function assert(...args) {
  checkValue(assert, args);
}

assert.ok = ok;
assert.AssertionError = AssertionError;

assert.fail = function failAssert(actual, expected, message, operator, stackStartFn) {
  if (arguments.length === 0) {
    const err = new AssertionError({ message: 'Failed', operator: 'fail', stackStartFn: failAssert });
    err.generatedMessage = true;
    throw err;
  }
  if (arguments.length === 1) {
    if (actual instanceof Error) throw actual;
    throw new AssertionError({ message: actual, operator: 'fail', stackStartFn: failAssert });
  }
  // The old form with actual, expected and an operator.
  if (!warnedFailForm) {
    warnedFailForm = true;
    if (typeof process.emitWarning === 'function') {
      process.emitWarning('assert.fail() with more than one argument is deprecated. ' +
        'Please use assert.strictEqual() instead or only pass a message.', 'DeprecationWarning', 'DEP0094');
    }
  }
  operator = operator === undefined ? '!=' : operator;
  const err = new AssertionError({
    actual, expected, operator, stackStartFn: stackStartFn || failAssert,
    message: message === undefined ? `${inspect(actual)} ${operator} ${inspect(expected)}` : message,
  });
  err.generatedMessage = message === undefined;
  throw err;
};
let warnedFailForm = false;

function comparison(name, operator, test) {
  const fn = {
    [name](actual, expected, message) {
      requireTwo(arguments.length);
      if (!test(actual, expected)) {
        fail({ actual, expected, message, operator, stackStartFn: fn });
      }
    },
  }[name];
  return fn;
}

const looseEqual = (a, b) => a == b || (Number.isNaN(a) && Number.isNaN(b)); // eslint-disable-line eqeqeq
assert.equal = comparison('equal', '==', looseEqual);
assert.notEqual = comparison('notEqual', '!=', (a, b) => !looseEqual(a, b));
assert.strictEqual = comparison('strictEqual', 'strictEqual', Object.is);
assert.notStrictEqual = comparison('notStrictEqual', 'notStrictEqual', (a, b) => !Object.is(a, b));
assert.deepEqual = comparison('deepEqual', 'deepEqual', isDeepEqual);
assert.notDeepEqual = comparison('notDeepEqual', 'notDeepEqual', (a, b) => !isDeepEqual(a, b));
assert.deepStrictEqual = comparison('deepStrictEqual', 'deepStrictEqual', isDeepStrictEqual);
assert.notDeepStrictEqual = comparison('notDeepStrictEqual', 'notDeepStrictEqual',
  (a, b) => !isDeepStrictEqual(a, b));

class Comparison {
  constructor(source, keys, matchedFrom) {
    for (const key of keys) {
      if (key in source) {
        this[key] = matchedFrom && typeof matchedFrom[key] === 'string' && source[key] instanceof RegExp &&
          source[key].test(matchedFrom[key]) ? matchedFrom[key] : source[key];
      }
    }
  }
}

// Checks a caught error against the `error` argument of throws/rejects; throws when it fails.
function checkError(actual, expected, message, operator, stackStartFn) {
  if (expected === undefined) return;
  if (expected instanceof RegExp) {
    const text = String(actual);
    if (expected.test(text)) return;
    failWith({
      actual, expected, operator, stackStartFn,
      message: message || `The input did not match the regular expression ${inspect(expected)}. Input:\n\n${inspect(text)}\n`,
    }, message);
  }
  if (typeof expected === 'function') {
    if (expected.prototype !== undefined && actual instanceof expected) return;
    if (expected === Error || Error.isPrototypeOf(expected)) {
      let received;
      if (actual instanceof Error && actual.constructor && actual.constructor.name) {
        received = `"${actual.constructor.name}"\n\nError message:\n\n${actual.message}`;
      } else {
        received = `"${inspect(actual, { depth: -1 })}"`;
      }
      failWith({
        actual, expected, operator, stackStartFn,
        message: message || `The error is expected to be an instance of "${expected.name}". Received ${received}`,
      }, message);
    }
    const result = expected.call({}, actual);
    if (result === true) return;
    const name = expected.name ? `"${expected.name}" ` : '';
    failWith({
      actual, expected, operator, stackStartFn,
      message: message || `The ${name}validation function is expected to return "true". Received ${inspect(result)}\n\nCaught error:\n\n${actual}`,
    }, message);
  }
  // An object: each of its keys must match (strings against RegExps, otherwise deep-strict).
  const keys = Object.keys(expected);
  if (expected instanceof Error) keys.push('name', 'message');
  else if (keys.length === 0) throw new codes.ERR_INVALID_ARG_VALUE('error', expected, 'may not be an empty object');
  for (const key of keys) {
    const want = expected[key];
    const got = actual === null || actual === undefined ? undefined : actual[key];
    if (typeof got === 'string' && want instanceof RegExp && want.test(got)) continue;
    if (actual !== null && typeof actual === 'object' && key in actual && isDeepStrictEqual(got, want)) continue;
    const actualView = new Comparison(actual === null || actual === undefined ? {} : actual, keys);
    const expectedView = new Comparison(expected, keys, actual);
    const err = new AssertionError({ actual: actualView, expected: expectedView, operator: 'deepStrictEqual', stackStartFn });
    err.actual = actual;
    err.expected = expected;
    err.operator = operator;
    if (message !== undefined) {
      err.message = message;
      err.generatedMessage = false;
    }
    throw err;
  }
}

function checkMatcher(error) {
  if (error !== undefined && typeof error !== 'function' && typeof error !== 'string' &&
      (error === null || typeof error !== 'object')) {
    throw new codes.ERR_INVALID_ARG_TYPE('error', ['Function', 'Error', 'RegExp', 'Object'], error);
  }
}

const noError = Symbol('no error');

function missing(kind, error, message, operator, stackStartFn) {
  const name = error && error.name ? ` (${error.name})` : '';
  const details = message ? `: ${message}` : '.';
  const err = new AssertionError({
    actual: undefined, expected: error, operator, stackStartFn,
    message: `Missing expected ${kind}${name}${details}`,
  });
  err.generatedMessage = false;
  throw err;
}

function expectFailure(actual, kind, error, message, operator, stackStartFn) {
  if (typeof error === 'string') {
    message = error;
    error = undefined;
  }
  checkMatcher(error);
  if (actual === noError) missing(kind, error, message, operator, stackStartFn);
  checkError(actual, error, message, operator, stackStartFn);
}

function unexpectedFailure(actual, kind, error, message, operator, stackStartFn) {
  if (actual === noError) return;
  if (typeof error === 'string') {
    message = error;
    error = undefined;
  }
  // An error that does not match the given kind goes through unchanged.
  if (typeof error === 'function' && error.prototype !== undefined && !(actual instanceof error)) throw actual;
  if (error instanceof RegExp && !error.test(String(actual))) throw actual;
  const details = message ? `: ${message}` : '.';
  const actualMessage = actual && actual.message;
  fail({
    actual, expected: error, operator, stackStartFn,
    message: `Got unwanted ${kind}${details}\nActual message: "${actualMessage}"`,
  });
}

function callCatching(fn) {
  try {
    fn();
  } catch (err) {
    return err;
  }
  return noError;
}

async function awaitCatching(promiseFn) {
  let promise = promiseFn;
  if (typeof promiseFn === 'function') {
    promise = promiseFn();
    if (!promise || typeof promise.then !== 'function') {
      throw new codes.ERR_INVALID_RETURN_VALUE('instance of Promise', 'promiseFn', promise);
    }
  } else if (!promiseFn || typeof promiseFn.then !== 'function') {
    throw new codes.ERR_INVALID_ARG_TYPE('promiseFn', ['Function', 'Promise'], promiseFn);
  }
  try {
    await promise;
  } catch (err) {
    return err;
  }
  return noError;
}

assert.throws = function throws(fn, error, message) {
  validateFunction(fn, 'fn');
  expectFailure(callCatching(fn), 'exception', error, message, 'throws', throws);
};

assert.doesNotThrow = function doesNotThrow(fn, error, message) {
  validateFunction(fn, 'fn');
  unexpectedFailure(callCatching(fn), 'exception', error, message, 'doesNotThrow', doesNotThrow);
};

assert.rejects = async function rejects(promiseFn, error, message) {
  expectFailure(await awaitCatching(promiseFn), 'rejection', error, message, 'rejects', rejects);
};

assert.doesNotReject = async function doesNotReject(promiseFn, error, message) {
  unexpectedFailure(await awaitCatching(promiseFn), 'rejection', error, message, 'doesNotReject', doesNotReject);
};

assert.ifError = function ifError(err) {
  if (err === null || err === undefined) return;
  let text = 'ifError got unwanted exception: ';
  if (typeof err === 'object' && typeof err.message === 'string') {
    text += err.message.length === 0 && err.constructor ? err.constructor.name : err.message;
  } else {
    text += inspect(err);
  }
  const failure = new AssertionError({ actual: err, expected: null, operator: 'ifError', message: text, stackStartFn: ifError });
  failure.generatedMessage = false;
  throw failure;
};

function matching(name, shouldMatch) {
  const fn = {
    [name](string, regexp, message) {
      if (!(regexp instanceof RegExp)) throw new codes.ERR_INVALID_ARG_TYPE('regexp', 'RegExp', regexp);
      if (typeof string === 'string' && regexp.test(string) === shouldMatch) return;
      if (message instanceof Error) throw message;
      let generated;
      if (typeof string !== 'string') {
        generated = `The "string" argument must be of type string. Received type ${typeof string} (${inspect(string)})`;
      } else {
        generated = `${shouldMatch ? 'The input did not match' : 'The input was expected to not match'} the regular expression ${inspect(regexp)}. Input:\n\n${inspect(string)}\n`;
      }
      const err = new AssertionError({
        actual: string, expected: regexp, operator: name, stackStartFn: fn,
        message: message === undefined ? generated : message,
      });
      err.generatedMessage = message === undefined;
      throw err;
    },
  }[name];
  return fn;
}
assert.match = matching('match', true);
assert.doesNotMatch = matching('doesNotMatch', false);

// assert.strict: the same functions with the strict comparisons under the loose names.
function strict(...args) {
  checkValue(strict, args);
}
Object.assign(strict, assert, {
  equal: assert.strictEqual,
  notEqual: assert.notStrictEqual,
  deepEqual: assert.deepStrictEqual,
  notDeepEqual: assert.notDeepStrictEqual,
});
strict.strict = strict;
assert.strict = strict;

module.exports = assert;
