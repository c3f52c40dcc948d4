// punycode: Node's is the npm package of the same name, built in.
'use strict';

module.exports = require('internal/deps/punycode');
