// console and util.inspect output as Node prints it: tables, dir with options,
// group indentation, counts, inspect options and custom inspection. (Only
// standard output is compared with node: assert and trace are in console_test.)
'use strict';
const util = require('util');

console.table([{ a: 1, b: 'x' }, { a: 22, c: [1, 2, 3, 4, 5] }]);
console.table(new Map([['k', { x: 1 }], [{ y: 1 }, 'v']]));
console.table(new Set(['s', 2]));
console.table([1, 's', { n: null }]);
console.table({ r: { c: 1 }, q: 5 }, ['c', 'd']);
console.table([[1, 2], ['longer text', 'ü']]);
console.table({ big: { a: 1, b: 2, c: 3 } });
console.table(5);
console.table('text');
console.table([]);

const deep = { a: { b: { c: { d: { e: 1 } } } }, list: [1, 2, 3] };
console.dir(deep);
console.dir(deep, { depth: 0 });
console.dir(deep, { depth: null });
console.dir({ b: 1, a: 2 }, { sorted: true });

console.group('Group');
console.log('inside\nwith two lines');
console.group();
console.info({ nested: true });
console.table([{ i: 1 }]);
console.groupEnd();
console.groupCollapsed('Collapsed');
console.log('deeper');
console.groupEnd();
console.groupEnd();
console.groupEnd();
console.log('back at the margin');

console.count();
console.count('x');
console.count();
console.countReset();
console.count();
console.count('x');

const long = { alpha: 'aaaaaaaaaaaaaaaaaaaa', beta: 'bbbbbbbbbbbbbbbbbbbb', gamma: 'cccccccccccccccccccc', d: [1, 2] };
console.log(util.inspect(long));
console.log(util.inspect(long, { breakLength: Infinity }));
console.log(util.inspect(long, { breakLength: 40 }));
console.log(util.inspect(long, { compact: false }));
console.log(util.inspect(long, { compact: true }));
console.log(util.inspect({ z: 1, a: { y: 2, b: 3 }, m: new Map([['b', 1], ['a', 2]]) }, { sorted: true }));
console.log(util.inspect(Array.from({ length: 30 }, (_, i) => i), { maxArrayLength: 5 }));
console.log(util.inspect(new Set([1, 2, 3]), { maxArrayLength: 1 }));
console.log(util.inspect(deep, { depth: 1 }), util.inspect(deep, { colors: false, depth: Infinity }));
console.log(util.inspect(Array.from({ length: 26 }, (_, i) => String.fromCharCode(97 + i).repeat(i % 4 + 1))));

class Money {
  constructor(n) { this.n = n; }
  [util.inspect.custom](depth, options) { return `Money<${this.n}>`; }
}
class Wrapper {
  [util.inspect.custom]() { return { wrapped: true }; }
}
console.log(new Money(5), [new Money(1)], { w: new Wrapper() });
console.log(util.inspect(new Money(2)), util.format('%o|%O|%s', new Money(3), new Money(4), new Money(6)));

const err = new Error('shown');
console.log(err.stack.split('\n')[0], util.inspect(err).split('\n')[0]);
const noFrames = new TypeError('bare');
noFrames.stack = 'TypeError: bare';
console.log(util.inspect(noFrames), [noFrames].length);
