// timers: the timer globals as a module; timers/promises as `promises`, loaded
// on first read.
'use strict';

module.exports = { setTimeout, clearTimeout, setImmediate, clearImmediate, setInterval, clearInterval };
Object.defineProperty(module.exports, 'promises', {
  get() { return require('timers/promises'); }, enumerable: true, configurable: true,
});
