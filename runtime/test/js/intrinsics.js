// The engine's dates, maps and sets, typed arrays and buffers, proxies and weak
// references are there for a
// script as in node, whatever it does first: read them, replace or delete them
// before reading, or load a built-in that makes buffers in native code.
delete globalThis.Date;
globalThis.WeakMap = 5;
globalThis.FinalizationRegistry = 'replaced';
Object.defineProperty(globalThis, 'DataView', { value: 'mine', writable: false, configurable: true });
Object.defineProperty(globalThis, 'Float32Array', { value: 'fixed', writable: false, configurable: false });

const { eq } = require('./support/check');
const fs = require('fs');

eq(typeof globalThis.Date, 'undefined', 'a deleted global stays deleted after a built-in loads');
eq(WeakMap, 5, 'an assignment before any read holds');
eq(typeof WeakSet, 'function', 'the rest of an assigned global\'s group is there');
eq(new Map([[1, 2]]).get(1), 2, 'Map works');
eq(Object.getOwnPropertyDescriptor(globalThis, 'DataView').writable, false, 'a redefined global keeps its descriptor');
eq(DataView, 'mine', 'and its value');
eq(Float32Array, 'fixed', 'an unconfigurable one too');

const own = fs.readFileSync(__filename);
eq(own instanceof Uint8Array, true, 'a buffer from native code is a Uint8Array');
eq(Object.getPrototypeOf(Uint8Array.prototype) === Object.getPrototypeOf(Int16Array.prototype), true,
   'typed arrays share their base');
eq(new Float64Array([1.5])[0], 1.5, 'typed arrays work');
eq(typeof Atomics.load, 'function', 'Atomics is there');
eq(typeof SharedArrayBuffer, 'function', 'SharedArrayBuffer is there');
eq(new Proxy({}, { get: (t, k) => k + '!' }).a, 'a!', 'Proxy works');
eq(typeof Proxy.revocable, 'function', 'with revocable');
eq(FinalizationRegistry, 'replaced', 'an assignment before any read holds for weak references too');
eq(new WeakRef(own).deref(), own, 'WeakRef works');

const names = ['Map', 'Set', 'Uint8Array', 'ArrayBuffer', 'Atomics', 'Proxy', 'WeakRef'];
for (const name of names) {
  const d = Object.getOwnPropertyDescriptor(globalThis, name);
  eq([typeof d.value, d.writable, d.enumerable, d.configurable].join(), [typeof globalThis[name], true, false, true].join(),
     name + ' is a plain global once read');
}
eq(Object.keys(globalThis).filter((k) => names.includes(k)).length, 0, 'none is enumerable');

// Symbol.dispose and Symbol.asyncDispose, as Node 20 adds them.
for (const name of ['dispose', 'asyncDispose']) {
  const symbol = Symbol[name];
  eq(String(symbol), `Symbol(nodejs.${name})`, `Symbol.${name}`);
  eq(Symbol[name], symbol, `Symbol.${name} stays the same`);
  const d = Object.getOwnPropertyDescriptor(Symbol, name);
  eq([d.writable, d.enumerable, d.configurable].join(), 'false,false,false', `Symbol.${name} is fixed`);
}
