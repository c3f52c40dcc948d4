// CommonJS as Node runs it: one instance a module, cycles see partial
// exports, a module that threw runs again when required again.
const { eq } = require('./support/check');

const a1 = require('./fixtures/commonjs/counter');
const a2 = require('./fixtures/commonjs/counter.js');
eq(a1, a2, 'with or without .js, the same module');
eq(globalThis.counterLoads, 1, 'run once');
eq(require('./fixtures/commonjs/replaced')(), 'replaced', 'module.exports replaced');
const alias = require('./fixtures/commonjs/this_is_exports');
eq(alias.same && alias.x === 'alias' && alias.y, 2, 'this is module.exports');
eq(require.main, module, 'require.main is the main module');

const a = require('./fixtures/commonjs/cycle_a');
eq(a.done, true, 'a cycle completes');
eq(a.fromB, 'a.done=false', 'the module in a cycle sees the exports so far');

for (let i = 1; i <= 2; i++) {
  try {
    require('./fixtures/commonjs/flaky');
    eq('loaded', 'threw', 'run ' + i + ' throws');
  } catch (e) {
    eq(e.message, 'fail ' + i, 'run ' + i + ' throws');
  }
}
eq(require('./fixtures/commonjs/flaky').ok, 3, 'a module that threw runs again');
