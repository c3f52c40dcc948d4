// Error.prepareStackTrace's call sites, compared with V8's where the engine's
// frames tell the same (names, files, lines, eval origins), and Node's
// RangeError for a stack overflow.
'use strict';

const { eq } = require('./support/check');
const path = require('path');

// Columns differ between engines; lines and the rest must not.
const noColumns = (text) => text.replace(/:(\d+):\d+/g, ':$1').replace(/\/[^ ():]*\//g, '');
const sitesOf = (fn) => {
  const saved = Error.prepareStackTrace;
  Error.prepareStackTrace = (error, sites) => sites;
  try {
    return fn();
  } finally {
    Error.prepareStackTrace = saved;
  }
};
const describe = (site) => [
  site.getFunctionName(), site.getFileName() && path.basename(site.getFileName()), site.getLineNumber(),
  typeof site.getColumnNumber(), site.isEval(), site.isNative(), site.isAsync(), site.isPromiseAll(),
  site.getPromiseIndex(), site.getEvalOrigin() && noColumns(site.getEvalOrigin()), noColumns(String(site)),
].join(' | ');

function named() { return new Error('x').stack; }
const plain = sitesOf(named);
console.log(describe(plain[0]));
eq(plain[0].getThis(), undefined, 'getThis in strict code');
eq(plain[0].getFunction(), undefined, 'getFunction in strict code');
eq(plain[0].isToplevel() && !plain[0].isConstructor(), true, 'a plain call is top-level');
eq(plain[0].getTypeName() === null && plain[0].getMethodName() === null, true, 'no receiver on a plain call');
eq(Object.keys(plain[0]).length, 0, 'call sites have no own enumerable keys');
eq(typeof Object.getPrototypeOf(plain[0]).getFileName, 'function', 'their methods are shared');
eq(plain.every((s) => Object.getPrototypeOf(s) === Object.getPrototypeOf(plain[0])), true, 'one prototype');

// Eval'd code: no file, an origin naming where the eval ran.
const viaEval = sitesOf(() => eval('new Error().stack'));
console.log(describe(viaEval[0]));
const viaFunction = sitesOf(() => new Function('\n\nreturn new Error().stack')());
console.log(describe(viaFunction[0]));
const nested = sitesOf(() => eval('(function inner() {\n  return new Error().stack;\n})()'));
console.log(describe(nested[0]));
console.log(describe(nested[1]));

// A built-in function's frame.
const builtin = sitesOf(() => [1].map(function mapper() { return new Error().stack; })[0]);
console.log(describe(builtin[0]));
eq(builtin[1].getFileName(), null, "a built-in's frame has no file");
eq(builtin[1].getLineNumber(), null, 'nor a line');
eq(noColumns(String(builtin[1])).endsWith('map (<anonymous>)'), true, "a built-in's frame as text");

// What prepareStackTrace returns is the stack, made when the stack is first read.
Error.prepareStackTrace = (error, sites) => `${error.message}: ${sites.length > 0}`;
const prepared = new Error('prepared');
eq(prepared.stack, 'prepared: true', 'prepareStackTrace gives the stack');
Error.prepareStackTrace = undefined;
eq(prepared.stack, 'prepared: true', 'the stack once made stays');
const later = new Error('later');
Error.prepareStackTrace = () => 'set after the error was made';
eq(later.stack, 'set after the error was made', 'prepareStackTrace runs when the stack is first read');
Error.prepareStackTrace = undefined;
for (let i = 0; i < 3; i++) {
  Error.prepareStackTrace = (error, sites) => sites[0].getFunctionName();
  eq((function again() { return new Error().stack; })(), 'again', `call sites on use ${i + 1}`);
}
Error.prepareStackTrace = undefined;

// A stack overflow.
function deep(n) { return deep(n + 1) + 1; }
try {
  deep(0);
} catch (error) {
  console.log(error instanceof RangeError, error.name, error.message, error.constructor === RangeError);
  eq(String(error.stack).split('\n')[0], 'RangeError: Maximum call stack size exceeded', 'the stack starts as Node\'s');
}
const recursive = {};
recursive.toJSON = function () { return JSON.stringify(this); };
try {
  JSON.stringify(recursive);
} catch (error) {
  console.log('through a built-in:', error.name, error.message);
}
