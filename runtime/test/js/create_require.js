// module.createRequire: a require as a module elsewhere in the app would have
// it, from a path, a folder's path, a file URL or an ES module's import.meta.url.
const { eq, throws } = require('./support/check');
const path = require('path');
const { pathToFileURL } = require('url');
const { createRequire } = require('node:module');

const fixtures = path.join(__dirname, 'fixtures');
const counter = require('./fixtures/commonjs/counter');

const fromHere = createRequire(__filename);
eq(fromHere('./fixtures/commonjs/counter'), counter, 'from this module: the same module instance');
const fromFolder = createRequire(fixtures + path.sep);
eq(fromFolder('./commonjs/counter.js'), counter, 'from a folder (its noop.js, which need not exist)');
eq(fromFolder('./plain_module').loaded, 'plain module', 'a module next to the folder\'s noop.js');
const fromUrl = createRequire(pathToFileURL(path.join(fixtures, 'commonjs', 'x.js')));
eq(fromUrl('./counter'), counter, 'from a file URL object');
eq(createRequire(pathToFileURL(path.join(fixtures, 'y.js')).href)('./plain_module').loaded, 'plain module',
   'from a file URL string');
eq(fromFolder('node:path'), path, 'built-ins');
eq(fromFolder('fs'), require('fs'), 'built-ins without node:');
eq(fromFolder.resolve('./plain_module'), path.join(fixtures, 'plain_module.js'), 'require.resolve');
eq(fromFolder.cache, require.cache, 'require.cache is shared');
throws(() => fromFolder('./no_such_module'), { code: 'MODULE_NOT_FOUND' }, 'a missing module');

for (const bad of ['relative/x.js', 5, null, undefined, {}]) {
  throws(() => createRequire(bad), { code: 'ERR_INVALID_ARG_VALUE', name: 'TypeError' },
         `createRequire(${JSON.stringify(bad)})`);
}

(async () => {
  const esm = await import('./fixtures/create_require/from_esm.js');
  eq(esm.counter, counter, 'from an ES module\'s import.meta.url');
  eq(esm.viaUrlFolder, 'plain module', 'from a folder\'s URL');
})();
