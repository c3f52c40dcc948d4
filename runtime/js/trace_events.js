// trace_events: the engine has no trace event recorder.
'use strict';

const { unsupported } = require('internal/unsupported');

module.exports = {
  createTracing: unsupported('createTracing', 'trace_events.createTracing()'),
  getEnabledCategories() { return undefined; },
};
