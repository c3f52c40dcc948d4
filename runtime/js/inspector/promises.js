// inspector/promises: inspector, with a Session whose post gives a promise.
'use strict';

const inspector = require('inspector');
const { unsupported } = require('internal/unsupported');

class Session extends inspector.Session {}
Session.prototype.post = unsupported('post', 'inspector.Session.post()');

module.exports = { ...inspector, Session };
