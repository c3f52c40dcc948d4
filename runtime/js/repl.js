// repl: no interactive evaluator yet; starting one throws.
'use strict';

const { unsupported } = require('internal/unsupported');

class REPLServer {
  constructor() {
    unsupported('REPLServer', 'repl.REPLServer()')();
  }
}

class Recoverable extends SyntaxError {
  constructor(err) {
    super();
    this.err = err;
  }
}

module.exports = {
  start: unsupported('start', 'repl.start()'),
  writer: require('util').inspect,
  REPLServer,
  REPL_MODE_SLOPPY: Symbol('repl-sloppy'),
  REPL_MODE_STRICT: Symbol('repl-strict'),
  Recoverable,
  builtinModules: require('module').builtinModules.filter((name) => !name.startsWith('_')),
};
