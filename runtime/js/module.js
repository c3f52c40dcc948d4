// module: what scripts and tools use of Node's module system. As in Node the
// built-in is the Module class itself, with the list of built-ins,
// createRequire, and what require hooks use: Module._extensions (consulted by
// the runtime's loading once this built-in is loaded), _resolveFilename,
// _load, _compile, wrap. Every `module` object's prototype is Module.prototype.
'use strict';

const binding = internalBinding('module');
const { codes, validateString } = require('internal/errors');
const { ERR_METHOD_NOT_IMPLEMENTED, unsupported } = require('internal/unsupported');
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
  return requireFor(file);
}

// require as the module in the file `file` (absolute) has it.
function requireFor(file) {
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

function Module(id = '', parent) {
  this.id = id;
  this.path = path.dirname(id);
  this.exports = {};
  this.filename = null;
  this.loaded = false;
  this.children = [];
  Object.defineProperty(this, 'parent', { value: parent, writable: true, configurable: true });
  if (parent && Array.isArray(parent.children) && !parent.children.includes(this)) parent.children.push(this);
}

// The prototype every module object of the run already has.
Module.prototype = binding.modulePrototype();
Object.defineProperty(Module.prototype, 'constructor', { value: Module, writable: true, configurable: true });
Object.defineProperty(Module.prototype, 'isPreloading', { get() { return false; }, configurable: true });

// The require of `parent` (a module object); with none, of a module in the
// current folder, as in Node.
function requireOf(parent) {
  if (parent && typeof parent.filename === 'string' && path.isAbsolute(parent.filename)) {
    return requireFor(parent.filename);
  }
  return requireFor(path.join(process.cwd(), 'noop.js'));
}

// module._compile(content, filename): runs `content` as the CommonJS module
// `this`, whose require finds modules from `filename`.
Module.prototype._compile = function _compile(content, filename) {
  validateString(filename, 'filename');
  const wrapper = binding.compile(String(content), filename);
  const exports = this.exports;
  return Reflect.apply(wrapper, exports, [exports, requireFor(filename), this, filename, path.dirname(filename)]);
};

Module.prototype.load = function load(filename) {
  validateString(filename, 'filename');
  this.filename = filename;
  this.paths = Module._nodeModulePaths(path.dirname(filename));
  Module._extensions[findExtension(filename)](this, filename);
  this.loaded = true;
};

// The longest extension of the file's name that has a handler, else ".js".
function findExtension(filename) {
  const name = path.basename(filename);
  for (let dot = name.indexOf('.', 1); dot !== -1; dot = name.indexOf('.', dot + 1)) {
    const extension = name.slice(dot);
    if (Module._extensions[extension]) return extension;
  }
  return '.js';
}

const extensions = { __proto__: null };
extensions['.js'] = function (module, filename) {
  module._compile(require('fs').readFileSync(filename, 'utf8'), filename);
};
extensions['.json'] = function (module, filename) {
  const content = require('fs').readFileSync(filename, 'utf8');
  try {
    module.exports = JSON.parse(content.charCodeAt(0) === 0xFEFF ? content.slice(1) : content);
  } catch (err) {
    err.message = filename + ': ' + err.message;
    throw err;
  }
};
extensions['.node'] = function (module, filename) {
  throw new ERR_METHOD_NOT_IMPLEMENTED('process.dlopen()');
};

Module._cache = binding.cache();
Module._pathCache = { __proto__: null };
Module._extensions = extensions;
Module.globalPaths = (() => {
  const home = process.platform === 'win32' ? process.env.USERPROFILE : process.env.HOME;
  const paths = [path.resolve(process.execPath, '..', '..', 'lib', 'node')];
  if (home) paths.unshift(path.resolve(home, '.node_modules'), path.resolve(home, '.node_libraries'));
  return paths;
})();

Module.wrapper = ['(function (exports, require, module, __filename, __dirname) { ', '\n});'];
Module.wrap = function wrap(script) {
  return Module.wrapper[0] + script + Module.wrapper[1];
};

Module.isBuiltin = isBuiltin;

// The node_modules folders a module in `from` looks in, nearest first.
Module._nodeModulePaths = function _nodeModulePaths(from) {
  const resolved = path.resolve(from);
  const { root } = path.parse(resolved);
  const separator = process.platform === 'win32' ? '\\' : '/';
  const parts = resolved.slice(root.length).split(/[\\/]/).filter(Boolean);
  const paths = [];
  for (let end = parts.length; end > 0; end--) {
    if (parts[end - 1] !== 'node_modules') paths.push(root + parts.slice(0, end).join(separator) + separator + 'node_modules');
  }
  paths.push(root + 'node_modules');
  return paths;
};

Module._resolveLookupPaths = function _resolveLookupPaths(request, parent) {
  return requireOf(parent).resolve.paths(request);
};

Module._resolveFilename = function _resolveFilename(request, parent, isMain, options) {
  return requireOf(parent).resolve(request, options);
};

// The file `request` names when looked up from `paths`, or false.
Module._findPath = function _findPath(request, paths, isMain) {
  try {
    return requireOf(null).resolve(request, { paths });
  } catch {
    return false;
  }
};

// Loads as `parent` (a module object) requires; the module's require calls
// it, replaced or not.
Module._load = function _load(request, parent, isMain) {
  const file = parent && typeof parent.filename === 'string' && path.isAbsolute(parent.filename) ?
    parent.filename : path.join(process.cwd(), 'noop.js');
  const loaded = binding.load(file, request);
  return loaded === null ? builtinsOnlyRequire(file)(request) : loaded;
};

Module.createRequire = createRequire;
// Imports see a built-in's exports as they were when first imported; this
// brings the named exports up to date with what scripts changed since.
Module.syncBuiltinESMExports = function syncBuiltinESMExports() {
  binding.syncBuiltinExports();
};
Module.Module = Module;
Module.builtinModules = builtinModules;
Module.runMain = unsupported('runMain', 'module.runMain()');
// No source maps are read: there is none to find.
Module.findSourceMap = function findSourceMap(path) {
  return undefined;
};
Module.register = unsupported('register', 'module.register()');

binding.enableHooks(Module, extensions, {
  __proto__: null, ...extensions, _load: Module._load, _resolveFilename: Module._resolveFilename,
  require: Module.prototype.require,
});

module.exports = Module;
