// cluster: this process is always the primary, and starts no workers: forking
// needs the IPC channel norv does not have yet.
'use strict';

const EventEmitter = require('events');
const { validateObject } = require('internal/errors');
const { unsupported } = require('internal/unsupported');

const cluster = new EventEmitter();

class Worker extends EventEmitter {}

Object.assign(cluster, {
  isWorker: false,
  isMaster: true,
  isPrimary: true,
  Worker,
  workers: {},
  settings: {},
  SCHED_NONE: 1,
  SCHED_RR: 2,
  schedulingPolicy: process.platform === 'win32' ? 1 : 2,
  setupPrimary(settings = {}) {
    validateObject(settings, 'settings');
    cluster.settings = { ...cluster.settings, ...settings };
    cluster.emit('setup', cluster.settings);
  },
  fork: unsupported('fork', 'cluster.fork()'),
  // With no workers there is nothing to wait for.
  disconnect(callback) {
    if (typeof callback === 'function') process.nextTick(callback);
  },
});
cluster.setupMaster = cluster.setupPrimary;

module.exports = cluster;
