// console: the global console as a module. Its Console class lives in
// internal/console/constructor, read through console.Console on first use.
'use strict';

module.exports = console;
