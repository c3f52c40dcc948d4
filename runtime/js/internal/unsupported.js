// For the parts of Node that norv has no ground for (a debugger protocol, V8's
// tracing, WebAssembly): functions that throw an error naming themselves,
// rather than doing nothing.
'use strict';

const { codes, makeNodeError } = require('internal/errors');

const ERR_METHOD_NOT_IMPLEMENTED = codes.ERR_METHOD_NOT_IMPLEMENTED ||
  makeNodeError('ERR_METHOD_NOT_IMPLEMENTED', Error, (method) => `The ${method} method is not implemented`);

// A function named `name` that throws ERR_METHOD_NOT_IMPLEMENTED for `what` ("inspector.open()").
function unsupported(name, what) {
  const fn = { [name]() { throw new ERR_METHOD_NOT_IMPLEMENTED(what); } }[name];
  return fn;
}

module.exports = { ERR_METHOD_NOT_IMPLEMENTED, unsupported };
