// Built-in modules: found before files, with and without "node:", the same
// object for require and import; unknown "node:" names fail as in Node.
const { eq, throws } = require('./check');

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
