// For the parts of Node that norv has no ground for (a debugger protocol, V8's
// tracing, WebAssembly): functions that throw an error naming themselves,
// rather than doing nothing.
'use strict';

const { ERR_METHOD_NOT_IMPLEMENTED } = require('internal/errors').codes;

// A function named `name` that throws ERR_METHOD_NOT_IMPLEMENTED for `what` ("inspector.open()").
function unsupported(name, what) {
  return { [name]() { throw new ERR_METHOD_NOT_IMPLEMENTED(what); } }[name];
}

module.exports = { ERR_METHOD_NOT_IMPLEMENTED, unsupported };
