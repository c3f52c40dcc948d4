// AbortController and AbortSignal over EventTarget.
const { codes } = require('internal/errors');
const { Event, EventTarget } = require('internal/event_target');
const { DOMException } = require('internal/dom_exception');

const kAborted = Symbol('aborted');
const kReason = Symbol('reason');
const kCreate = Symbol('create');
const kInspect = Symbol.for('nodejs.util.inspect.custom');

function abortSignal(signal, reason) {
  if (signal[kAborted]) return;
  signal[kAborted] = true;
  signal[kReason] = reason;
  signal.dispatchEvent(new Event('abort'));
}

class AbortSignal extends EventTarget {
  constructor(key = undefined) {
    if (key !== kCreate) throw new codes.ERR_ILLEGAL_CONSTRUCTOR();
    super();
    this[kAborted] = false;
    this[kReason] = undefined;
    this.onabort = null;
    // onabort runs as a listener added first.
    this.addEventListener('abort', (event) => {
      if (typeof this.onabort === 'function') this.onabort.call(this, event);
    });
  }

  get aborted() { return this[kAborted]; }
  get reason() { return this[kReason]; }

  throwIfAborted() {
    if (this[kAborted]) throw this[kReason];
  }

  static abort(reason = new DOMException('This operation was aborted', 'AbortError')) {
    const signal = new AbortSignal(kCreate);
    signal[kAborted] = true;
    signal[kReason] = reason;
    return signal;
  }

  static timeout(delay) {
    if (typeof delay !== 'number') throw new codes.ERR_INVALID_ARG_TYPE('delay', 'number', delay);
    if (!Number.isInteger(delay) || delay < 0 || delay > Number.MAX_SAFE_INTEGER)
      throw new codes.ERR_OUT_OF_RANGE('delay', `an integer >= 0 && <= ${Number.MAX_SAFE_INTEGER}`, delay);
    const signal = new AbortSignal(kCreate);
    const timer = setTimeout(() => {
      abortSignal(signal, new DOMException('The operation was aborted due to timeout', 'TimeoutError'));
    }, delay);
    // A pending timeout does not keep the process running.
    if (timer && typeof timer.unref === 'function') timer.unref();
    return signal;
  }

  static any(signals) {
    if (signals === null || typeof signals !== 'object' || typeof signals[Symbol.iterator] !== 'function')
      throw new codes.ERR_INVALID_ARG_TYPE('signals', 'Array', signals);
    const list = Array.from(signals);
    list.forEach((s, i) => {
      if (!(s instanceof AbortSignal)) throw new codes.ERR_INVALID_ARG_TYPE(`signals[${i}]`, 'AbortSignal', s);
    });
    const signal = new AbortSignal(kCreate);
    const done = list.find((s) => s.aborted);
    if (done) {
      signal[kAborted] = true;
      signal[kReason] = done.reason;
      return signal;
    }
    for (const s of list) s.addEventListener('abort', () => abortSignal(signal, s.reason), { once: true });
    return signal;
  }

  [kInspect](depth, options) {
    return `AbortSignal { aborted: ${this[kAborted]} }`;
  }
}
Object.defineProperty(AbortSignal.prototype, Symbol.toStringTag, { value: 'AbortSignal', configurable: true });
for (const name of ['aborted', 'reason', 'throwIfAborted']) {
  const d = Object.getOwnPropertyDescriptor(AbortSignal.prototype, name);
  d.enumerable = true;
  Object.defineProperty(AbortSignal.prototype, name, d);
}

class AbortController {
  #signal = new AbortSignal(kCreate);

  get signal() { return this.#signal; }

  abort(reason = new DOMException('This operation was aborted', 'AbortError')) {
    abortSignal(this.#signal, reason);
  }

  [kInspect](depth, options) {
    return `AbortController { signal: AbortSignal { aborted: ${this.#signal.aborted} } }`;
  }
}
Object.defineProperty(AbortController.prototype, Symbol.toStringTag, { value: 'AbortController', configurable: true });
for (const name of ['signal', 'abort']) {
  const d = Object.getOwnPropertyDescriptor(AbortController.prototype, name);
  d.enumerable = true;
  Object.defineProperty(AbortController.prototype, name, d);
}

module.exports = { AbortController, AbortSignal };
