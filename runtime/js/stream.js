// stream: Node's own stream implementation as published on npm
// (readable-stream), built in at build time.
'use strict';

module.exports = require('internal/deps/readable_stream');
