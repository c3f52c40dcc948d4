// vm: contexts linked to their sandbox both ways, code in the runtime's own
// realm, compileFunction with parameters and scopes, and the errors.
const { eq, throws } = require('./support/check');
const vm = require('vm');

// A context is its sandbox.
const sandbox = { a: 1, list: [1, 2], get computed() { return this.a * 10; } };
eq(vm.createContext(sandbox), sandbox, 'createContext gives the sandbox back');
eq(vm.createContext(sandbox), sandbox, 'and again for a context');
eq(vm.isContext(sandbox) && !vm.isContext({}), true, 'isContext');
eq(Reflect.ownKeys(sandbox).join(), 'a,list,computed', 'a context has no property of ours');
eq(vm.isContext(vm.createContext()), true, 'createContext() makes an empty one');

// Sandbox to globals, read live, getters and prototypes included.
eq(vm.runInContext('a + list.length + computed', sandbox), 13, 'sandbox properties are globals');
eq(vm.runInNewContext('inherited + own', Object.assign(Object.create({ inherited: 1 }), { own: 2 })), 3,
  "the sandbox's prototypes too");
const readA = vm.runInContext('(function () { return a; })', sandbox);
sandbox.a = 5;
sandbox.later = 'new';
eq(readA(), 5, 'a change to the sandbox is seen by code made before it');
eq(vm.runInContext('later', sandbox), 'new', 'a property added since');

// Globals to sandbox: declarations, assignments, properties of the global.
vm.runInContext('var v = 1; function f() { return "f"; } plain = 2; this.viaThis = 3; ' +
  'globalThis.viaGlobal = 4; let lexical = 5;', sandbox);
eq([sandbox.v, typeof sandbox.f, sandbox.plain, sandbox.viaThis, sandbox.viaGlobal].join(), '1,function,2,3,4',
  'var, function, assignment and the global object reach the sandbox');
eq('lexical' in sandbox, false, 'let stays in the context, as in node');
eq(vm.runInContext('lexical', sandbox), 5, 'and is there in the next run');
sandbox.v = 10;
eq(vm.runInContext('v', sandbox), 10, 'a declared name changed by the host');
const bump = vm.runInContext('(function () { a = a + 1; list = "replaced"; })', sandbox);
bump();
eq(sandbox.a + ':' + sandbox.list, '6:replaced', 'assignments made after the run reach the sandbox');
const counter = { count: 5 };
vm.runInNewContext('var count = (typeof count === "undefined" ? 0 : count) + 1', counter);
eq(counter.count, 6, 'var keeps the value the sandbox has');
const strictSandbox = { known: 0 };
vm.runInNewContext('"use strict"; known = 7', strictSandbox);
eq(strictSandbox.known, 7, 'strict code assigns to a name the sandbox has');
throws(() => vm.runInNewContext('"use strict"; notThere = 1', {}), { name: 'ReferenceError' },
  'strict code cannot make a global by assignment');
throws(() => vm.runInNewContext('undefinedThing', {}), { name: 'ReferenceError' }, 'an unknown name');
eq(vm.runInNewContext('typeof undefinedThing'), 'undefined', 'typeof of an unknown name');
eq(vm.runInNewContext('Array = 1; Array', { Array: 'mine' }), 1, 'the sandbox shadows the intrinsics');
const readOnly = { get ro() { return 1; } };
eq(['"use strict"; ro = 5; ro', 'var ro = 5; ro'].map((code) => vm.runInNewContext(code, readOnly)).join(), '1,1',
  "a getter of the sandbox without a setter keeps its value, as in node");
const defined = {};
vm.runInNewContext('Object.defineProperty(globalThis, "acc", { get() { return 7; }, configurable: true }); ' +
  'Map = 3', defined);
eq(typeof Object.getOwnPropertyDescriptor(defined, 'acc').get + ':' + defined.acc + ':' + defined.Map, 'function:7:3',
  'an accessor defined on the global, and a replaced intrinsic');
const frozen = vm.createContext(Object.freeze({ k: 1 }));
eq(vm.isContext(frozen) && vm.runInContext('k + 1', frozen), 2, 'a frozen sandbox');
eq(vm.runInContext('length', vm.createContext([1, 2])), 2, 'an array as a sandbox');
const selfish = vm.createContext({});
Object.setPrototypeOf(selfish, vm.runInContext('this', selfish));
eq(vm.runInContext('typeof nothing + ":" + (assigned = 5, typeof assigned)', selfish), 'undefined:number',
  'a sandbox that inherits from its own global');
eq(vm.runInNewContext('typeof Error.captureStackTrace'), 'function', 'Error.captureStackTrace in a context');

// A realm of its own, with the language's globals alone.
eq(vm.runInNewContext('[1, 2]') instanceof Array, false, 'arrays of another realm');
eq(Array.isArray(vm.runInNewContext('[1, 2]')), true, 'still arrays');
eq(vm.runInNewContext('typeof require + typeof process + typeof module + typeof Map'),
  'undefinedundefinedundefinedfunction', 'no require or process in a context');
eq(vm.runInNewContext('this === globalThis && typeof this'), 'object', 'this is the global');
eq(vm.runInNewContext('Object') === Object, false, "a context's Object");
vm.runInNewContext('Object.prototype.polluted = 1');
eq({}.polluted, undefined, 'changing its prototypes leaves ours alone');
const shared = vm.createContext({ out: [] });
vm.runInContext('out.push(typeof x); var x = 1', shared);
vm.runInContext('out.push(x)', shared);
eq(shared.out.join(), 'undefined,1', 'runs share their context');

// runInThisContext: the runtime's own global.
globalThis.vmSeen = 41;
eq(vm.runInThisContext('vmSeen + 1'), 42, 'runInThisContext sees globalThis');
vm.runInThisContext('var vmDeclared = "top"');
eq(globalThis.vmDeclared, 'top', 'and declares globals');
eq(vm.runInThisContext('[]') instanceof Array, true, 'in our realm');
const script = new vm.Script('typeof n === "number" ? n * 2 : "none"', { filename: 'double.js' });
eq([script.runInNewContext({ n: 2 }), script.runInContext(vm.createContext({ n: 5 })), script.runInThisContext()].join(),
  '4,10,none', 'one Script run in several contexts');
eq(vm.createScript('3').runInThisContext(), 3, 'createScript');

// Template engines: a compiled function over a scope with `with`.
const template = new vm.Script(
  '(function (locals) { var __out = ""; with (locals) { __out += "<h1>" + title + "</h1>"; ' +
  'for (var i = 0; i < items.length; i++) __out += "<li>" + items[i] + "</li>"; } return __out; })',
  { filename: 'page.ejs' });
const render = template.runInNewContext({});
eq(render({ title: 'T', items: ['x', 'y'] }), '<h1>T</h1><li>x</li><li>y</li>', 'a template with with()');
throws(() => render({ items: [] }), { name: 'ReferenceError' }, 'a missing local');

// compileFunction: parameters, extensions (the later inner), a parsing context.
const add = vm.compileFunction('return a + b + x + y', ['a', 'b'],
  { contextExtensions: [{ x: 1, y: 10 }, { x: 100 }] });
eq(add(1, 2), 113, 'parameters and context extensions');
eq(add.length + ':' + add.name, '2:', 'its length and name');
const inContext = vm.compileFunction('return typeof require + ":" + greeting', [],
  { parsingContext: vm.createContext({ greeting: 'hi' }) });
eq(inContext(), 'undefined:hi', 'parsingContext gives its globals');
eq(vm.compileFunction('"use strict"; return this')(), undefined, 'a body may be strict');
eq(vm.compileFunction('return typeof arguments[0]', [], { contextExtensions: [{ arguments: 1 }] })('s'),
  'string', "the function's own arguments");

// Errors.
throws(() => new vm.Script('a b', { filename: 'broken.js' }), { name: 'SyntaxError' }, 'a syntax error');
try {
  vm.runInThisContext('let = ;', { filename: 'broken.js' });
} catch (error) {
  eq(error.stack.includes('broken.js:1'), true, 'its stack names the file');
}
throws(() => new vm.Script('return 1'), { name: 'SyntaxError' }, 'return outside a function');
throws(() => vm.runInNewContext('throw new TypeError("inner")'), { name: 'TypeError', message: 'inner' },
  "a context's error propagates");
try {
  vm.runInNewContext('\n\nfunction f() { throw new Error("boom"); }\nf();', {}, { filename: 'tpl.ejs', lineOffset: 3 });
} catch (error) {
  eq(error.stack.includes('tpl.ejs:6'), true, 'lineOffset moves the lines');
}
throws(() => vm.runInNewContext('while (true);', {}, { timeout: 20 }),
  { code: 'ERR_SCRIPT_EXECUTION_TIMEOUT', message: 'Script execution timed out after 20ms' }, 'timeout');
throws(() => vm.runInThisContext('try { for (;;); } catch (e) {} "caught"', { timeout: 10 }),
  { code: 'ERR_SCRIPT_EXECUTION_TIMEOUT' }, 'a timeout cannot be caught by the script');
const nested = vm.createContext({ vm, out: [] });
throws(() => vm.runInContext('try { vm.runInThisContext("for (;;);", { timeout: 1000 }); } catch (e) { out.push(1); }',
  nested, { timeout: 50 }), { message: 'Script execution timed out after 50ms' }, 'the outer, earlier timeout stops an inner run');
vm.runInContext('try { vm.runInThisContext("for (;;);", { timeout: 10 }); } catch (e) { out.push(e.code); }',
  nested, { timeout: 2000 });
eq(nested.out.join(), 'ERR_SCRIPT_EXECUTION_TIMEOUT', 'an inner, earlier one is an error the outer script catches');
eq(vm.runInNewContext('let s = 0; for (let i = 0; i < 1000; i++) s += i; s', {}, { timeout: 1000 }), 499500,
  'code that ends in time');
const bad = [
  [() => vm.createContext(5), 'ERR_INVALID_ARG_TYPE', 'The "object" argument must be of type object. Received type number (5)'],
  [() => vm.runInContext('1', {}), 'ERR_INVALID_ARG_TYPE',
    'The "contextifiedObject" argument must be an vm.Context. Received an instance of Object'],
  [() => vm.runInThisContext('1', { timeout: 0 }), 'ERR_OUT_OF_RANGE',
    'The value of "options.timeout" is out of range. It must be >= 1 && <= 4294967295. Received 0'],
  [() => vm.compileFunction('return 1', 'a'), 'ERR_INVALID_ARG_TYPE',
    'The "params" argument must be an instance of Array. Received type string (\'a\')'],
  [() => vm.compileFunction('return 1', [1]), 'ERR_INVALID_ARG_TYPE',
    'The "params[0]" argument must be of type string. Received type number (1)'],
  [() => vm.compileFunction('return 1', [], { parsingContext: {} }), 'ERR_INVALID_ARG_TYPE',
    'The "options.parsingContext" property must be an instance of Context. Received an instance of Object'],
  [() => vm.compileFunction('return 1', [], { contextExtensions: [1] }), 'ERR_INVALID_ARG_TYPE',
    'The "options.contextExtensions[0]" property must be of type object. Received type number (1)'],
  [() => new vm.Script('1', { lineOffset: 1.5 }), 'ERR_OUT_OF_RANGE',
    'The value of "options.lineOffset" is out of range. It must be an integer. Received 1.5'],
  [() => vm.createContext({}, { microtaskMode: 'x' }), 'ERR_INVALID_ARG_VALUE',
    "The property 'options.microtaskMode' must be one of: 'afterEvaluate', undefined. Received 'x'"],
  [() => vm.isContext(() => 1), 'ERR_INVALID_ARG_TYPE', 'The "object" argument must be of type object. Received function '],
  [() => vm.isContext(1), 'ERR_INVALID_ARG_TYPE', 'The "object" argument must be of type object. Received type number (1)'],
];
for (const [fn, code, message] of bad) throws(fn, { code, message }, code + ': ' + message);

// Promises of a context settle through the one job queue.
vm.runInNewContext('Promise.resolve(5).then((v) => v * 2)').then((value) => eq(value, 10, "a context's promise"));

// Many contexts come and go.
let made = 0;
for (let i = 0; i < 300; i++) made += vm.runInNewContext('n + 1', { n: i }) === i + 1 ? 1 : 0;
eq(made, 300, 'contexts made one after another');
