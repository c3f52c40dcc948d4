// async_hooks: AsyncLocalStorage and AsyncResource over the async context
// that the engine and the loop carry with every job and callback
// (loop/async_context.h). The context is a frozen Map from storage to store,
// or undefined while no store was ever set: run() makes a new one and puts the
// old one back. Hooks on the life of every resource are not kept: createHook's
// enable() says so.
'use strict';

const binding = internalBinding('async_hooks');
const { codes, makeNodeError, validateFunction, validateString } = require('internal/errors');
const { ERR_METHOD_NOT_IMPLEMENTED } = require('internal/unsupported');

const ERR_ASYNC_CALLBACK = codes.ERR_ASYNC_CALLBACK ||
  makeNodeError('ERR_ASYNC_CALLBACK', TypeError, (name) => `${name} must be a function`);
const ERR_INVALID_ASYNC_ID = codes.ERR_INVALID_ASYNC_ID ||
  makeNodeError('ERR_INVALID_ASYNC_ID', RangeError, (type, id) => `Invalid ${type} value: ${id}`);

const { getContext, setContext } = binding;

// The context with `storage` holding `store`; `remove` leaves it out instead.
function withStore(context, storage, store, remove = false) {
  const map = new Map(context);
  if (remove) map.delete(storage);
  else map.set(storage, store);
  return Object.freeze(map.size === 0 ? undefined : map);
}

function runIn(context, fn, thisArg, args) {
  const previous = getContext();
  setContext(context);
  try {
    return Reflect.apply(fn, thisArg, args);
  } finally {
    setContext(previous);
  }
}

// What the ids say: the top level is 1, triggered by 0, as in Node; an
// AsyncResource's scope is its own.
let lastAsyncId = 1;
let current = { asyncId: 1, triggerAsyncId: 0, resource: {} };

function executionAsyncId() { return current.asyncId; }
function triggerAsyncId() { return current.triggerAsyncId; }
function executionAsyncResource() { return current.resource; }

class AsyncResource {
  #context;
  #asyncId;
  #triggerAsyncId;

  constructor(type, opts = {}) {
    validateString(type, 'type');
    let trigger = opts;
    if (typeof opts !== 'number') {
      trigger = opts.triggerAsyncId === undefined ? executionAsyncId() : opts.triggerAsyncId;
    }
    if (!Number.isSafeInteger(trigger) || trigger < -1) throw new ERR_INVALID_ASYNC_ID('triggerAsyncId', trigger);
    this.#context = getContext();
    this.#asyncId = ++lastAsyncId;
    this.#triggerAsyncId = trigger;
  }

  runInAsyncScope(fn, thisArg, ...args) {
    const outer = current;
    current = { asyncId: this.#asyncId, triggerAsyncId: this.#triggerAsyncId, resource: this };
    try {
      return runIn(this.#context, fn, thisArg, args);
    } finally {
      current = outer;
    }
  }

  // Only destroy hooks would see it, and none are kept.
  emitDestroy() { return this; }

  asyncId() { return this.#asyncId; }
  triggerAsyncId() { return this.#triggerAsyncId; }

  bind(fn, thisArg) {
    validateFunction(fn, 'fn');
    let bound;
    if (thisArg === undefined) {
      const resource = this;
      bound = function(...args) {
        return resource.runInAsyncScope(fn, this, ...args);
      };
    } else {
      bound = this.runInAsyncScope.bind(this, fn, thisArg);
    }
    let self = this;
    const { deprecate } = require('util');
    const message = 'The asyncResource property on bound functions is deprecated';
    Object.defineProperties(bound, {
      length: { configurable: true, enumerable: false, value: fn.length, writable: false },
      asyncResource: {
        configurable: true,
        enumerable: true,
        get: deprecate(function() { return self; }, message, 'DEP0172'),
        set: deprecate(function(value) { self = value; }, message, 'DEP0172'),
      },
    });
    return bound;
  }

  static bind(fn, type, thisArg) {
    type = type || fn.name;
    return new AsyncResource(type || 'bound-anonymous-fn').bind(fn, thisArg);
  }
}

class AsyncLocalStorage {
  #enabled = false;

  static bind(fn) { return AsyncResource.bind(fn); }

  static snapshot() {
    const context = getContext();
    return function runInAsyncScope(fn, ...args) { return runIn(context, fn, this, args); };
  }

  disable() { this.#enabled = false; }

  getStore() {
    if (!this.#enabled) return undefined;
    const context = getContext();
    return context === undefined ? undefined : context.get(this);
  }

  enterWith(store) {
    this.#enabled = true;
    setContext(withStore(getContext(), this, store));
  }

  run(store, callback, ...args) {
    this.#enabled = true;
    return runIn(withStore(getContext(), this, store), callback, null, args);
  }

  exit(callback, ...args) {
    if (!this.#enabled) return Reflect.apply(callback, null, args);
    return runIn(withStore(getContext(), this, undefined, true), callback, null, args);
  }
}

const hookNames = ['init', 'before', 'after', 'destroy', 'promiseResolve'];

// The hooks would have to be told of every resource's life; none are.
class AsyncHook {
  constructor(callbacks) {
    for (const name of hookNames) {
      if (callbacks[name] !== undefined && typeof callbacks[name] !== 'function') {
        throw new ERR_ASYNC_CALLBACK(`hook.${name}`);
      }
    }
  }

  enable() { throw new ERR_METHOD_NOT_IMPLEMENTED('createHook(...).enable'); }
  disable() { return this; }
}

function createHook(callbacks) { return new AsyncHook(callbacks); }

const asyncWrapProviders = Object.freeze({
  __proto__: null,
  ...Object.fromEntries([
    'NONE', 'DIRHANDLE', 'DNSCHANNEL', 'ELDHISTOGRAM', 'FILEHANDLE', 'FILEHANDLECLOSEREQ', 'BLOBREADER',
    'FSEVENTWRAP', 'FSREQCALLBACK', 'FSREQPROMISE', 'GETADDRINFOREQWRAP', 'GETNAMEINFOREQWRAP',
    'HEAPSNAPSHOT', 'HTTP2SESSION', 'HTTP2STREAM', 'HTTP2PING', 'HTTP2SETTINGS', 'HTTPINCOMINGMESSAGE',
    'HTTPCLIENTREQUEST', 'JSSTREAM', 'JSUDPWRAP', 'MESSAGEPORT', 'PIPECONNECTWRAP', 'PIPESERVERWRAP',
    'PIPEWRAP', 'PROCESSWRAP', 'PROMISE', 'QUERYWRAP', 'QUIC_LOGSTREAM', 'QUIC_PACKET', 'SHUTDOWNWRAP',
    'SIGNALWRAP', 'STATWATCHER', 'STREAMPIPE', 'TCPCONNECTWRAP', 'TCPSERVERWRAP', 'TCPWRAP', 'TTYWRAP',
    'UDPSENDWRAP', 'UDPWRAP', 'SIGINTWATCHDOG', 'WORKER', 'WORKERHEAPSNAPSHOT', 'WRITEWRAP', 'ZLIB',
    'CHECKPRIMEREQUEST', 'PBKDF2REQUEST', 'KEYPAIRGENREQUEST', 'KEYGENREQUEST', 'KEYEXPORTREQUEST',
    'CIPHERREQUEST', 'DERIVEBITSREQUEST', 'HASHREQUEST', 'RANDOMBYTESREQUEST', 'RANDOMPRIMEREQUEST',
    'SCRYPTREQUEST', 'SIGNREQUEST', 'TLSWRAP', 'VERIFYREQUEST',
  ].map((name, index) => [name, index])),
});

module.exports = {
  AsyncLocalStorage,
  createHook,
  executionAsyncId,
  triggerAsyncId,
  executionAsyncResource,
  asyncWrapProviders,
  AsyncResource,
};
