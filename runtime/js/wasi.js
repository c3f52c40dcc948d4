// wasi: the engine runs no WebAssembly.
'use strict';

const { ERR_METHOD_NOT_IMPLEMENTED } = require('internal/unsupported');

class WASI {
  constructor() {
    throw new ERR_METHOD_NOT_IMPLEMENTED('WASI()');
  }
}

module.exports = { WASI };
