// Built-in modules: found before files, with and without "node:", the same
// object for require and import; unknown "node:" names fail as in Node.
const { eq, throws } = require('./support/check');

const util = require('util');
eq(require('node:util'), util, 'node: prefix gives the same object');
eq(require('util'), util, 'loaded once');
throws(() => require('node:no_such_module'),
       { name: 'Error', code: 'ERR_UNKNOWN_BUILTIN_MODULE', message: 'No such built-in module: node:no_such_module' },
       'node: with an unknown name');
throws(() => require('no_such_module'), { code: 'MODULE_NOT_FOUND' }, 'a bare unknown name is looked for as a file');
throws(() => require('node:internal/errors'), { code: 'ERR_UNKNOWN_BUILTIN_MODULE' },
       'internal modules are not for scripts');

(async () => {
  const viaImport = await import('node:util');
  eq(viaImport.default, util, 'import gives require\'s object as default');
  eq(viaImport.format, util.format, 'named exports');
  eq((await import('util')).default, util, 'import without the prefix');
  try {
    await import('node:no_such_module');
    eq('resolved', 'rejected', 'import of an unknown node: name');
  } catch (e) {
    eq(e.code, 'ERR_UNKNOWN_BUILTIN_MODULE', 'import of an unknown node: name');
  }
})();

// Accessors and globals made on first touch look as Node's do, touched or not.
{
  const describe = (o, k) => {
    const d = Object.getOwnPropertyDescriptor(o, k);
    return [typeof d.get, typeof d.set, d.enumerable, d.configurable, 'value' in d, 'writable' in d].join();
  };
  eq(Object.prototype.hasOwnProperty.call(Map.prototype, 'size'), true, 'an untouched accessor is there');
  eq(describe(Map.prototype, 'size'), 'function,undefined,false,true,false,false', 'Map.prototype.size');
  eq(Object.getOwnPropertyDescriptor(Map.prototype, 'size').get.name, 'get size', 'its getter\'s name');
  eq(Object.getOwnPropertyDescriptor(Array, Symbol.species).get.name, 'get [Symbol.species]', 'a symbol accessor');
  eq(new Map([[1, 2]]).size + new Set([1, 2]).size + new ArrayBuffer(3).byteLength, 6, 'accessors work');
  eq(/a/gi.flags + Symbol('d').description, 'gid', 'more engine accessors');
  eq(describe(globalThis, 'process'), 'function,function,false,true,false,false', 'process is an accessor');
  eq(describe(globalThis, 'Buffer'), 'function,function,false,true,false,false', 'so is Buffer until read');
  const log = Object.getOwnPropertyDescriptor(console, 'log');
  eq([log.enumerable, log.writable, log.configurable, log.value.name, log.value.length].join(), 'true,true,true,log,0',
     'console.log');
  eq(console.groupEnd.name, 'groupEnd', 'console methods carry their names');
}
