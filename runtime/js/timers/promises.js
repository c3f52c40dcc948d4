// timers/promises: promise and async-iterator forms of the global timers, with AbortSignal
// support and `ref: false` for timers that must not keep the process alive.
'use strict';

const { codes, AbortError, validateObject, validateBoolean, validateAbortSignal } = require('internal/errors');

// The globals as they were when this module loaded; a script replacing them later does not
// change these functions.
const { setTimeout: startTimeout, clearTimeout, setImmediate: startImmediate, clearImmediate,
  setInterval: startInterval, clearInterval } = globalThis;

function checkOptions(options) {
  validateObject(options, 'options');
  const { signal, ref = true } = options;
  validateAbortSignal(signal, 'options.signal');
  validateBoolean(ref, 'options.ref');
  return { signal, ref };
}

const abortError = (signal) => new AbortError(undefined, { cause: signal.reason });

// One timer settled as a promise, cancelled by the signal.
function timerPromise(start, clear, value, options) {
  let checked;
  try {
    checked = checkOptions(options);
  } catch (err) {
    return Promise.reject(err);
  }
  const { signal, ref } = checked;
  if (signal && signal.aborted) return Promise.reject(abortError(signal));
  return new Promise((resolve, reject) => {
    const onAbort = () => {
      clear(handle);
      reject(abortError(signal));
    };
    const handle = start(() => {
      if (signal) signal.removeEventListener('abort', onAbort);
      resolve(value);
    });
    if (!ref && handle && typeof handle.unref === 'function') handle.unref();
    if (signal) signal.addEventListener('abort', onAbort, { once: true });
  });
}

function setTimeout(delay, value, options = {}) {
  if (delay !== undefined && typeof delay !== 'number') {
    return Promise.reject(new codes.ERR_INVALID_ARG_TYPE('delay', 'number', delay));
  }
  return timerPromise((fn) => startTimeout(fn, delay), clearTimeout, value, options);
}

function setImmediate(value, options = {}) {
  return timerPromise((fn) => startImmediate(fn), clearImmediate, value, options);
}

// Each tick yields `value`; ticks that come while nobody awaits are counted, not lost.
async function* setInterval(delay, value, options = {}) {
  if (delay !== undefined && typeof delay !== 'number') {
    throw new codes.ERR_INVALID_ARG_TYPE('delay', 'number', delay);
  }
  const { signal, ref } = checkOptions(options);
  if (signal && signal.aborted) throw abortError(signal);
  let pendingTicks = 0;
  let wake = null;
  let aborted = false;
  const handle = startInterval(() => {
    pendingTicks++;
    if (wake) wake();
  }, delay);
  if (!ref && handle && typeof handle.unref === 'function') handle.unref();
  const onAbort = () => {
    aborted = true;
    if (wake) wake();
  };
  if (signal) signal.addEventListener('abort', onAbort, { once: true });
  try {
    for (;;) {
      if (pendingTicks === 0 && !aborted) await new Promise((resolve) => { wake = resolve; });
      wake = null;
      if (aborted) throw abortError(signal);
      for (; pendingTicks > 0; pendingTicks--) yield value;
    }
  } finally {
    clearInterval(handle);
    if (signal) signal.removeEventListener('abort', onAbort);
  }
}

const scheduler = {
  wait: (delay, options) => setTimeout(delay, undefined, options),
  yield: () => setImmediate(),
};

module.exports = { setTimeout, setImmediate, setInterval, scheduler };
