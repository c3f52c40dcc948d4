// The `module` built-in as the Module class, and require hooks through
// Module._extensions: a handler for a new extension, one that wraps the ".js"
// handler, and module._compile.
// pack also: fixtures/module_hooks/*.txt
// pack also: fixtures/module_hooks/*.ts
const { eq, throws } = require('./support/check');
const path = require('path');
const Module = require('module');

eq(typeof Module, 'function', 'require("module") is the Module class');
eq(Module.Module, Module, 'Module.Module');
eq(require('node:module'), Module, 'the same through node:');
eq(module instanceof Module, true, 'a module object is a Module');
eq(Object.getPrototypeOf(module), Module.prototype, 'whose prototype is Module.prototype');
eq(module.constructor, Module, 'module.constructor');
eq(typeof Module.prototype.require, 'function', 'Module.prototype.require');
eq(module.require('./fixtures/plain_module').loaded, 'plain module', 'module.require');
eq(Module._cache, require.cache, 'Module._cache is require.cache');
eq(Object.getPrototypeOf(Module._extensions), null, 'Module._extensions has no prototype');
eq(Object.keys(Module._extensions).join(), '.js,.json,.node', 'its handlers');
eq(require.extensions, Module._extensions, 'require.extensions');
eq(Module.isBuiltin('node:fs') && !Module.isBuiltin('nope'), true, 'Module.isBuiltin');
eq(Module.builtinModules.includes('path'), true, 'Module.builtinModules');
eq(Module.findSourceMap(__filename), undefined, 'no source maps');

eq(JSON.stringify(Module.wrapper), JSON.stringify(['(function (exports, require, module, __filename, __dirname) { ', '\n});']),
   'Module.wrapper');
eq(Module.wrap('return 1;'), Module.wrapper[0] + 'return 1;' + Module.wrapper[1], 'Module.wrap');

// The node_modules folders of a folder, nearest first, none inside a node_modules folder.
for (const [folder, expected] of [
  ['/a/node_modules/b/c', ['/a/node_modules/b/c', '/a/node_modules/b', '/a']],
  ['/a/b/', ['/a/b', '/a']],
  ['/node_modules', []],
  ['/', []],
]) {
  const paths = [...expected, '/'].map((f) => path.join(path.resolve(f), 'node_modules'));
  eq(Module._nodeModulePaths(folder).join(), paths.join(), `_nodeModulePaths(${folder})`);
}
eq(Module._nodeModulePaths('x')[0], path.resolve('x', 'node_modules'), '_nodeModulePaths of a relative folder');

// _resolveFilename for a parent module: relative, built-in, missing.
const fixtures = path.join(__dirname, 'fixtures');
eq(Module._resolveFilename('./fixtures/plain_module', module), path.join(fixtures, 'plain_module.js'), 'a relative file');
eq(Module._resolveFilename('fs', module), 'fs', 'a built-in');
eq(Module._resolveFilename('node:fs', null), 'node:fs', 'a built-in with node:, no parent');
throws(() => Module._resolveFilename('./no_such_file', module),
       { code: 'MODULE_NOT_FOUND', message: `Cannot find module './no_such_file'\nRequire stack:\n- ${__filename}` },
       'a missing file');
throws(() => Module._resolveFilename('no-such-package', module), { code: 'MODULE_NOT_FOUND' }, 'a missing package');
eq(Module._load('./fixtures/plain_module', module), require('./fixtures/plain_module'), 'Module._load');

// A handler for ".txt" that makes a module of a text file.
let compiled = 0;
Module._extensions['.txt'] = function (mod, filename) {
  compiled++;
  const text = require('fs').readFileSync(filename, 'utf8');
  if (text.startsWith('throw')) throw new Error('broken text');
  mod._compile('module.exports = ' + JSON.stringify(text.trim()) + ';', filename);
};
const greetingFile = path.join(fixtures, 'module_hooks', 'greeting.txt');
eq(require('./fixtures/module_hooks/greeting.txt'), 'hello from a text file', 'require of a .txt module');
eq(require('./fixtures/module_hooks/uses_text'), 'HELLO FROM A TEXT FILE', 'found without its extension');
eq(compiled, 1, 'compiled once');
eq(require.cache[greetingFile].loaded, true, 'cached, loaded');
eq(require.cache[greetingFile] instanceof Module, true, 'its module is a Module');
eq(require.resolve('./fixtures/module_hooks/greeting'), greetingFile, 'require.resolve finds it too');
throws(() => require('./fixtures/module_hooks/broken.txt'), { message: 'broken text' }, 'a handler that throws');
eq(require.cache[path.join(fixtures, 'module_hooks', 'broken.txt')], undefined, 'leaves nothing cached');

eq(require('./fixtures/module_hooks/name.with.dots'), 'name.with.dots.js', 'a dotted name is still its .js module');

// A TypeScript-like handler, turning import/export syntax into CommonJS.
require.extensions['.ts'] = function (mod, filename) {
  const source = require('fs').readFileSync(filename, 'utf8')
    .replace(/import \{ (\w+) \} from '(\w+)';/, "const { $1 } = require('$2');")
    .replace(/export const (\w+): \w+/, 'exports.$1');
  mod._compile(source, filename);
};
eq(require('./fixtures/module_hooks/typed').joined, path.join('a', 'b'), 'a .ts module through require.extensions');

// Wrapping the ".js" handler and module._compile, as transpiling hooks do.
const jsHandler = Module._extensions['.js'];
Module._extensions['.js'] = function (mod, filename) {
  const compile = mod._compile;
  mod._compile = function (content, file) {
    return compile.call(this, content.replace('41', '42'), file);
  };
  return jsHandler(mod, filename);
};
eq(require('./fixtures/module_hooks/answer'), 42, 'the .js handler wrapped');
Module._extensions['.js'] = jsHandler;
eq(require('./fixtures/commonjs/counter') === require('./fixtures/commonjs/counter'), true, 'the .js handler restored');

// What tools replace: Module.prototype.require (require-in-the-middle),
// Module._load (mocking libraries) and Module._resolveFilename (path aliases).
const seen = [];
const originalRequire = Module.prototype.require;
Module.prototype.require = function (id) {
  seen.push(id);
  return originalRequire.apply(this, arguments);
};
require('path');
require('./fixtures/plain_module');
Module.prototype.require = originalRequire;
require('os');
eq(seen.join(), 'path,./fixtures/plain_module', 'a replaced Module.prototype.require sees every require');
const originalLoad = Module._load;
Module._load = function (request, parent, isMain) {
  if (request === 'mocked-thing') return { mocked: true, parent: parent === module, isMain };
  return originalLoad.apply(this, arguments);
};
eq(JSON.stringify(require('mocked-thing')), '{"mocked":true,"parent":true,"isMain":false}', 'a replaced Module._load');
eq(require('path'), path, 'which can hand on to the original');
Module._load = originalLoad;
throws(() => require('mocked-thing'), { code: 'MODULE_NOT_FOUND' }, 'until put back');
const originalResolve = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  const aliased = request.startsWith('@fixtures/') ? path.join(fixtures, request.slice(10)) : request;
  return originalResolve.call(this, aliased, parent, ...rest);
};
eq(require('@fixtures/plain_module').loaded, 'plain module', 'a replaced Module._resolveFilename');
Module._resolveFilename = originalResolve;

// new Module and _compile, as tools compile a string into a module.
const made = new Module(path.join(fixtures, 'made.js'), module);
eq(made.paths, undefined, 'a new Module has no paths yet');
eq(module.children.includes(made), true, 'and is its parent\'s child');
made.filename = made.id;
made._compile("module.exports = require('./plain_module').loaded + ' via ' + require('path').basename(__filename);",
              made.filename);
eq(made.exports, 'plain module via made.js', 'module._compile with a require from its file');

// syncBuiltinESMExports: imports see what scripts changed in a built-in since.
(async () => {
  const fs = require('fs');
  const namespace = await import('fs');
  const original = fs.existsSync;
  fs.existsSync = () => 'patched';
  eq(namespace.existsSync, original, 'an import keeps the export it saw');
  Module.syncBuiltinESMExports();
  eq(namespace.existsSync(), 'patched', 'until syncBuiltinESMExports');
  fs.existsSync = original;
  Module.syncBuiltinESMExports();
  eq(namespace.existsSync, original, 'and back');
  await import('./fixtures/import_meta/resolve.js');
})();
