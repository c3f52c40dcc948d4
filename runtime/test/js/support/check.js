// The behaviour tests' own small assert helper (not the `assert` built-in, so
// that a test never depends on the module it tests). Every check prints one
// line; a failed one prints "FAIL ..." and makes the run exit with 1.
'use strict';

const log = console.log;
const objectIs = Object.is;
const stringify = JSON.stringify;

function show(value) {
  try {
    const text = stringify(value);
    return text === undefined ? String(value) : text;
  } catch {
    return String(value);
  }
}

function fail(what, detail) {
  process.exitCode = 1;
  log('FAIL ' + what + ': ' + detail);
}

// actual is expected (Object.is).
function eq(actual, expected, what) {
  if (objectIs(actual, expected)) log('ok ' + what);
  else fail(what, 'got ' + show(actual) + ', expected ' + show(expected));
}

// fn() throws an error whose listed properties equal `expected`'s
// ({ name: 'TypeError', code: 'ERR_X', message: '...' }).
function throws(fn, expected, what) {
  try {
    fn();
  } catch (error) {
    for (const key of Object.keys(expected)) {
      if (!error || !objectIs(error[key], expected[key])) {
        fail(what, key + ' is ' + show(error && error[key]) + ', expected ' + show(expected[key]));
        return;
      }
    }
    log('ok ' + what);
    return;
  }
  fail(what, 'did not throw');
}

module.exports = { eq, throws };
