// assert/strict: the strict flavour of assert, as assert.strict.
'use strict';

module.exports = require('assert').strict;
