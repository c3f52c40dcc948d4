// inspector: norv has no debugger protocol. The module loads; what would
// need a debugger throws, and url() says that none is listening.
'use strict';

const EventEmitter = require('events');
const { unsupported } = require('internal/unsupported');

class Session extends EventEmitter {}
Session.prototype.connect = unsupported('connect', 'inspector.Session.connect()');
Session.prototype.connectToMainThread = unsupported('connectToMainThread', 'inspector.Session.connectToMainThread()');
Session.prototype.post = unsupported('post', 'inspector.Session.post()');
Session.prototype.disconnect = function disconnect() {};

module.exports = {
  open: unsupported('open', 'inspector.open()'),
  close() {},
  url() { return undefined; },
  waitForDebugger: unsupported('waitForDebugger', 'inspector.waitForDebugger()'),
  console,
  Session,
};
