// module: what scripts and tools use of Node's module system: the list of
// built-ins, and createRequire.
'use strict';

const binding = internalBinding('module');
const { codes, validateString } = require('internal/errors');
const path = require('path');

const builtinModules = Object.freeze(binding.builtinNames());
const builtinSet = new Set(builtinModules);

function isBuiltin(name) {
  validateString(name, 'moduleName');
  return builtinSet.has(name.startsWith('node:') ? name.slice(5) : name);
}

const kFilenameError = 'must be a file URL object, file URL string, or absolute path string';

// createRequire(filename): `require` as the module in `filename` would have it;
// a folder's path ends with a separator. A file outside the app's folder gets a
// require of the built-ins alone, since no module there can be loaded.
function createRequire(filename) {
  let file = filename;
  const isUrl = filename !== null && typeof filename === 'object' && typeof filename.href === 'string';
  if (isUrl || (typeof filename === 'string' && !path.isAbsolute(filename))) {
    try {
      file = require('url').fileURLToPath(filename);
    } catch {
      throw new codes.ERR_INVALID_ARG_VALUE('filename', filename, kFilenameError);
    }
  } else if (typeof filename !== 'string') {
    throw new codes.ERR_INVALID_ARG_VALUE('filename', filename, kFilenameError);
  }
  const trailingSlash = file.endsWith('/') || (process.platform === 'win32' && file.endsWith('\\'));
  if (trailingSlash) file = path.join(file, 'noop.js');
  return binding.createRequire(file) || builtinsOnlyRequire(file);
}

function builtinsOnlyRequire(file) {
  const notFound = (id) => {
    const err = new Error(`Cannot find module '${id}'\nRequire stack:\n- ${file}`);
    err.code = 'MODULE_NOT_FOUND';
    err.requireStack = [file];
    return err;
  };
  const check = (id) => {
    validateString(id, 'id');
    if (!isBuiltin(id)) throw notFound(id);
    return id;
  };
  const requireBuiltin = (id) => require(check(id));
  requireBuiltin.resolve = (id) => check(id);
  requireBuiltin.resolve.paths = () => null;
  requireBuiltin.cache = Object.create(null);
  return requireBuiltin;
}

module.exports = { builtinModules, isBuiltin, createRequire };
