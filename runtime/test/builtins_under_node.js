// Runs a behaviour test under node with the runtime's JavaScript built-ins (runtime/js/) in
// place of node's own, so a JS half can be checked before or without the runtime:
//   node runtime/test/builtins_under_node.js runtime/test/js/path.js
// and compared with `node runtime/test/js/path.js`. Built-ins without a JS half here fall back
// to node's; internalBinding('util') is node's inspect/format.
'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');
const nodeUtil = require('util');

const jsRoot = path.join(__dirname, '..', 'js');
const cache = new Map();
const bindings = { util: { inspect: nodeUtil.inspect, format: nodeUtil.format } };

function ownFile(name) {
  const file = path.join(jsRoot, `${name}.js`);
  return fs.existsSync(file) ? file : null;
}

function requireBuiltin(name) {
  if (name.startsWith('node:')) name = name.slice(5);
  if (cache.has(name)) return cache.get(name).exports;
  const file = ownFile(name);
  if (!file) return require(name);
  const module = { exports: {} };
  cache.set(name, module);
  const source = fs.readFileSync(file, 'utf8');
  const wrapper = vm.runInThisContext(
    `(function (exports, require, module, internalBinding) {${source}\n})`, { filename: file });
  wrapper.call(module.exports, module.exports, requireBuiltin, module, (n) => bindings[n] || {});
  return module.exports;
}

const testFile = path.resolve(process.argv[2]);
const testSource = fs.readFileSync(testFile, 'utf8');
const testRequire = (name) => {
  const bare = name.startsWith('node:') ? name.slice(5) : name;
  if (ownFile(bare) && !bare.startsWith('internal/')) return requireBuiltin(bare);
  return require(name.startsWith('.') ? path.resolve(path.dirname(testFile), name) : name);
};
const testModule = { exports: {} };
vm.runInThisContext(
  `(function (exports, require, module, __filename, __dirname) {${testSource}\n})`,
  { filename: testFile },
)(testModule.exports, testRequire, testModule, testFile, path.dirname(testFile));
