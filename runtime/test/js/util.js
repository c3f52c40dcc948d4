// util.format and util.inspect print what console.log prints.
const { eq } = require('./check');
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
