// module: what scripts and tools use of Node's module system: the list of
// built-ins and createRequire.
'use strict';

const binding = internalBinding('module');
const { validateString } = require('internal/errors');

const builtinModules = Object.freeze(binding.builtinNames());
const builtinSet = new Set(builtinModules);

function isBuiltin(name) {
  validateString(name, 'moduleName');
  return builtinSet.has(name.startsWith('node:') ? name.slice(5) : name);
}

module.exports = { builtinModules, isBuiltin };
