// Event, CustomEvent and EventTarget as Node has them: no propagation through
// a tree, so every dispatch happens at the target.
const { codes } = require('internal/errors');

const kStop = Symbol('stop');
const kInit = Symbol('init');
const kListeners = Symbol('listeners');
const kInspect = Symbol.for('nodejs.util.inspect.custom');

function now() {
  return globalThis.performance ? globalThis.performance.now() : Date.now();
}

class Event {
  #type;
  #bubbles;
  #cancelable;
  #composed;
  #defaultPrevented = false;
  #timeStamp = now();

  constructor(type, options = undefined) {
    if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('type');
    if (options !== undefined && options !== null && typeof options !== 'object')
      throw new codes.ERR_INVALID_ARG_TYPE('options', 'object', options);
    this.#type = `${type}`;
    this.#bubbles = !!(options && options.bubbles);
    this.#cancelable = !!(options && options.cancelable);
    this.#composed = !!(options && options.composed);
    this[kInit] = { target: null, current: null, phase: 0, dispatching: false };
    this[kStop] = false;
    Object.defineProperty(this, 'isTrusted', { get: isTrusted, enumerable: true, configurable: false });
  }

  get type() { return this.#type; }
  get bubbles() { return this.#bubbles; }
  get cancelable() { return this.#cancelable; }
  get composed() { return this.#composed; }
  get defaultPrevented() { return this.#cancelable && this.#defaultPrevented; }
  get timeStamp() { return this.#timeStamp; }
  get target() { return this[kInit].target; }
  get currentTarget() { return this[kInit].current; }
  get srcElement() { return this[kInit].target; }
  get eventPhase() { return this[kInit].phase; }
  get returnValue() { return !this.defaultPrevented; }
  set returnValue(value) { if (!value) this.preventDefault(); }
  get cancelBubble() { return this[kStop]; }
  set cancelBubble(value) { if (value) this.stopPropagation(); }

  composedPath() { return this[kInit].dispatching ? [this[kInit].current] : []; }
  preventDefault() { this.#defaultPrevented = true; }
  stopPropagation() {}
  stopImmediatePropagation() { this[kStop] = true; }

  [kInspect](depth, options) {
    const name = this.constructor.name;
    if (depth < 0) return name;
    const { inspect } = require('util');
    return `${name} ${inspect({
      type: this.#type, defaultPrevented: this.defaultPrevented, cancelable: this.#cancelable,
      timeStamp: this.#timeStamp,
    }, { ...options, depth: options.depth === null ? null : options.depth - 1 })}`;
  }
}
function isTrusted() { return false; }
for (const [name, value] of [['NONE', 0], ['CAPTURING_PHASE', 1], ['AT_TARGET', 2], ['BUBBLING_PHASE', 3]]) {
  Object.defineProperty(Event, name, { value, enumerable: true });
  Object.defineProperty(Event.prototype, name, { value, enumerable: true });
}
for (const name of ['type', 'target', 'currentTarget', 'srcElement', 'eventPhase', 'bubbles', 'cancelable',
  'defaultPrevented', 'composed', 'timeStamp', 'returnValue', 'cancelBubble', 'composedPath', 'preventDefault',
  'stopPropagation', 'stopImmediatePropagation']) {
  const d = Object.getOwnPropertyDescriptor(Event.prototype, name);
  d.enumerable = true;
  Object.defineProperty(Event.prototype, name, d);
}
Object.defineProperty(Event.prototype, Symbol.toStringTag, { value: 'Event', configurable: true });

class CustomEvent extends Event {
  #detail;
  constructor(type, options = undefined) {
    if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('type');
    super(type, options);
    this.#detail = options && options.detail !== undefined ? options.detail : null;
  }

  get detail() { return this.#detail; }
}
Object.defineProperty(CustomEvent.prototype, Symbol.toStringTag, { value: 'CustomEvent', configurable: true });

function flagsOf(options) {
  if (typeof options === 'boolean') return { capture: options, once: false, passive: false, signal: undefined };
  if (options === null || typeof options !== 'object') return { capture: false, once: false, passive: false, signal: undefined };
  return { capture: !!options.capture, once: !!options.once, passive: !!options.passive, signal: options.signal };
}

// A listener that throws does not stop the others: its error is reported
// afterwards as uncaught, as Node does.
function report(err) {
  if (typeof process === 'object' && process && typeof process.nextTick === 'function') {
    process.nextTick(() => { throw err; });
  } else {
    queueMicrotask(() => { throw err; });
  }
}

class EventTarget {
  constructor() {
    this[kListeners] = new Map();
  }

  addEventListener(type, listener, options = undefined) {
    if (arguments.length < 2) throw new codes.ERR_MISSING_ARGS('type', 'listener');
    const { capture, once, passive, signal } = flagsOf(options);
    if (listener === null || listener === undefined) return;
    if (typeof listener !== 'function' && typeof listener !== 'object')
      throw new codes.ERR_INVALID_ARG_TYPE('listener', ['EventListener', 'Function'], listener);
    if (signal && signal.aborted) return;
    type = `${type}`;
    const map = this[kListeners] || (this[kListeners] = new Map());
    let list = map.get(type);
    if (!list) map.set(type, (list = []));
    if (list.some((l) => l.listener === listener && l.capture === capture)) return;
    const record = { listener, capture, once, passive, removed: false };
    list.push(record);
    if (signal) {
      signal.addEventListener('abort', () => this.removeEventListener(type, listener, { capture }), { once: true });
    }
  }

  removeEventListener(type, listener, options = undefined) {
    const { capture } = flagsOf(options);
    const list = this[kListeners] && this[kListeners].get(`${type}`);
    if (!list) return;
    const at = list.findIndex((l) => l.listener === listener && l.capture === capture);
    if (at < 0) return;
    list[at].removed = true;
    list.splice(at, 1);
  }

  dispatchEvent(event) {
    if (!(event instanceof Event)) throw new codes.ERR_INVALID_ARG_TYPE('event', 'Event', event);
    const state = event[kInit];
    if (state.dispatching) {
      const err = new Error('The event is already being dispatched');
      err.code = 'ERR_EVENT_RECURSION';
      throw err;
    }
    state.dispatching = true;
    state.target = this;
    state.current = this;
    state.phase = 2;
    const list = this[kListeners] && this[kListeners].get(event.type);
    if (list) {
      for (const record of list.slice()) {
        if (record.removed) continue;
        if (record.once) this.removeEventListener(event.type, record.listener, { capture: record.capture });
        try {
          const { listener } = record;
          const result = typeof listener === 'function' ? listener.call(this, event)
            : typeof listener.handleEvent === 'function' ? listener.handleEvent(event) : undefined;
          if (result !== undefined && result !== null && typeof result.then === 'function') {
            result.then(undefined, report);
          }
        } catch (err) {
          report(err);
        }
        if (event[kStop]) break;
      }
    }
    state.current = null;
    state.phase = 0;
    state.dispatching = false;
    return !event.defaultPrevented;
  }
}
Object.defineProperty(EventTarget.prototype, Symbol.toStringTag, { value: 'EventTarget', configurable: true });
for (const name of ['addEventListener', 'removeEventListener', 'dispatchEvent']) {
  const d = Object.getOwnPropertyDescriptor(EventTarget.prototype, name);
  d.enumerable = true;
  Object.defineProperty(EventTarget.prototype, name, d);
}

module.exports = { Event, CustomEvent, EventTarget, kListeners };
