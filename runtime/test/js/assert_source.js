// assert.ok and assert() without a message quote the failing call from the script's source,
// on one line or several.
'use strict';
const assert = require('assert');

function check(fn) {
  try {
    fn();
    console.log('passed');
  } catch (err) {
    console.log(JSON.stringify(err.message), err.generatedMessage, err.code);
  }
}

check(() => assert.ok(null));
check(() => assert(false));
check(() => require('assert').ok(0));
check(() => assert.ok(typeof 123 === 'string'));
check(() => assert.strict(0 > 1));
check(() => {
  assert.ok(
    [1, 2].includes(3),
    undefined);
});
const x = { y: { z: () => false } };
check(() => assert(x.y.z() && 'a)b'));
check(() => assert.ok(false, 'given'));
check(() => assert.ok(1));
