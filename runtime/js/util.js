// util: inspect and format come from the native inspector (so they match console.log); the
// rest is plain JavaScript.
'use strict';

const binding = internalBinding('util');
const { codes, validateFunction, validateNumber, validateObject } = require('internal/errors');
const { isDeepStrictEqual } = require('internal/deep_equal');

const customInspect = Symbol.for('nodejs.util.inspect.custom');
const customPromisify = Symbol.for('nodejs.util.promisify.custom');

const inspectDefaults = {
  showHidden: false, depth: 2, colors: false, customInspect: true, showProxy: false,
  maxArrayLength: 100, maxStringLength: 10000, breakLength: 80, compact: 3, sorted: false,
  getters: false, numericSeparator: false,
};

function inspect(value, opts, ...legacy) {
  let options = inspectDefaults;
  if (typeof opts === 'boolean') {
    // The old signature: inspect(value, showHidden, depth, colors).
    options = { ...inspectDefaults, showHidden: opts };
    if (legacy.length > 0) options.depth = legacy[0];
    if (legacy.length > 1) options.colors = legacy[1];
  } else if (opts !== null && typeof opts === 'object') {
    options = { ...inspectDefaults, ...opts };
  }
  return binding.inspect(value, options);
}
inspect.custom = customInspect;
Object.defineProperty(inspect, 'defaultOptions', {
  get() { return inspectDefaults; },
  set(options) {
    validateObject(options, 'options');
    Object.assign(inspectDefaults, options);
  },
});
inspect.colors = Object.assign(Object.create(null), {
  reset: [0, 0], bold: [1, 22], dim: [2, 22], italic: [3, 23], underline: [4, 24], inverse: [7, 27],
  hidden: [8, 28], strikethrough: [9, 29], black: [30, 39], red: [31, 39], green: [32, 39],
  yellow: [33, 39], blue: [34, 39], magenta: [35, 39], cyan: [36, 39], white: [37, 39],
  gray: [90, 39], grey: [90, 39], bgBlack: [40, 49], bgRed: [41, 49], bgGreen: [42, 49],
  bgYellow: [43, 49], bgBlue: [44, 49], bgMagenta: [45, 49], bgCyan: [46, 49], bgWhite: [47, 49],
});
inspect.styles = Object.assign(Object.create(null), {
  special: 'cyan', number: 'yellow', bigint: 'yellow', boolean: 'yellow', undefined: 'grey',
  null: 'bold', string: 'green', symbol: 'green', date: 'magenta', regexp: 'red', module: 'underline',
});

function format(...args) {
  return binding.format(...args);
}

// The inspector takes no per-call options for format; the text matches format's.
function formatWithOptions(inspectOptions, ...args) {
  validateObject(inspectOptions, 'inspectOptions');
  return binding.format(...args);
}

function promisify(original) {
  validateFunction(original, 'original');
  if (original[customPromisify]) {
    const fn = original[customPromisify];
    validateFunction(fn, 'util.promisify.custom');
    return Object.defineProperty(fn, customPromisify, {
      value: fn, enumerable: false, writable: false, configurable: true,
    });
  }
  function fn(...args) {
    return new Promise((resolve, reject) => {
      Reflect.apply(original, this, [...args, (err, ...values) => {
        if (err) reject(err);
        else resolve(values[0]);
      }]);
    });
  }
  Object.setPrototypeOf(fn, Object.getPrototypeOf(original));
  Object.defineProperty(fn, customPromisify, {
    value: fn, enumerable: false, writable: false, configurable: true,
  });
  return Object.defineProperties(fn, Object.getOwnPropertyDescriptors(original));
}
promisify.custom = customPromisify;

function callbackify(original) {
  validateFunction(original, 'original');
  function callbackified(...args) {
    const callback = args.pop();
    validateFunction(callback, 'last argument');
    const onRejected = (reason) => {
      if (!reason) {
        const wrapped = new codes.ERR_FALSY_VALUE_REJECTION();
        wrapped.reason = reason;
        reason = wrapped;
      }
      callback(reason);
    };
    Reflect.apply(original, this, args).then(
      (value) => process.nextTick(callback, null, value),
      (reason) => process.nextTick(onRejected, reason));
  }
  const descriptors = Object.getOwnPropertyDescriptors(original);
  if (typeof descriptors.length.value === 'number') descriptors.length.value++;
  if (typeof descriptors.name.value === 'string') descriptors.name.value += 'Callbackified';
  Object.setPrototypeOf(callbackified, Object.getPrototypeOf(original));
  return Object.defineProperties(callbackified, descriptors);
}

function inherits(ctor, superCtor) {
  if (ctor === undefined || ctor === null) throw new codes.ERR_INVALID_ARG_TYPE('ctor', 'Function', ctor);
  if (superCtor === undefined || superCtor === null) {
    throw new codes.ERR_INVALID_ARG_TYPE('superCtor', 'Function', superCtor);
  }
  if (superCtor.prototype === undefined) {
    throw new codes.ERR_INVALID_ARG_TYPE('superCtor.prototype', 'Object', superCtor.prototype);
  }
  Object.defineProperty(ctor, 'super_', { value: superCtor, writable: true, configurable: true });
  Object.setPrototypeOf(ctor.prototype, superCtor.prototype);
}

function emitWarning(message, type, code) {
  if (typeof process.emitWarning === 'function') {
    process.emitWarning(message, type, code);
  } else {
    console.error(`(node:${process.pid}) ${code ? `[${code}] ` : ''}${type}: ${message}`);
  }
}

const warnedCodes = new Set();
function deprecate(fn, msg, code) {
  validateFunction(fn, 'fn');
  if (process.noDeprecation === true) return fn;
  let warned = false;
  function deprecated(...args) {
    if (!warned && !process.noDeprecation) {
      warned = true;
      if (code === undefined || !warnedCodes.has(code)) {
        if (code !== undefined) warnedCodes.add(code);
        emitWarning(msg, 'DeprecationWarning', code);
      }
    }
    if (new.target) return Reflect.construct(fn, args, new.target);
    return Reflect.apply(fn, this, args);
  }
  Object.setPrototypeOf(deprecated, fn);
  if (fn.prototype) deprecated.prototype = fn.prototype;
  return deprecated;
}

// NODE_DEBUG is read on first use: loading util touches no process state.
let debugSections = null;

function sectionEnabled(section) {
  if (debugSections === null) {
    const env = typeof process === 'object' && process.env ? process.env.NODE_DEBUG : '';
    debugSections = String(env || '').split(/[\s,]+/).filter(Boolean).map((s) => s.toUpperCase());
  }
  for (const pattern of debugSections) {
    const re = new RegExp(`^${pattern.replace(/[|\\{}()[\]^$+?.]/g, '\\$&').replace(/\*/g, '.*')}$`);
    if (re.test(section)) return true;
  }
  return false;
}

function debuglog(section, callback) {
  section = String(section).toUpperCase();
  const enabled = sectionEnabled(section);
  const log = (...args) => {
    if (enabled) process.stderr.write(`${section} ${process.pid}: ${format(...args)}\n`);
  };
  Object.defineProperty(log, 'enabled', { get: () => enabled, enumerable: true });
  if (typeof callback === 'function') callback(log);
  return log;
}

// Detections that brand-check where the language allows it and fall back to the type tag.
const tagOf = (v) => Object.prototype.toString.call(v);
const isObjectLike = (v) => v !== null && typeof v === 'object';
const typedArrayTag = Object.getOwnPropertyDescriptor(
  Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag).get;
function passes(check) {
  try {
    check();
    return true;
  } catch {
    return false;
  }
}
const getter = (proto, name) => Object.getOwnPropertyDescriptor(proto, name).get;
const arrayBufferLength = getter(ArrayBuffer.prototype, 'byteLength');
const sharedLength = typeof SharedArrayBuffer === 'function'
  ? getter(SharedArrayBuffer.prototype, 'byteLength') : null;
const dataViewLength = getter(DataView.prototype, 'byteLength');
const regexpSource = getter(RegExp.prototype, 'source');
const fnTag = (v) => typeof v === 'function' && v[Symbol.toStringTag];
const boxOf = (Type) => (v) => isObjectLike(v) && passes(() => Type.prototype.valueOf.call(v));

const types = {
  isPromise: (v) => v instanceof Promise || tagOf(v) === '[object Promise]',
  isRegExp: (v) => isObjectLike(v) && v !== RegExp.prototype && passes(() => regexpSource.call(v)),
  isDate: (v) => isObjectLike(v) && passes(() => Date.prototype.getTime.call(v)),
  isMap: (v) => isObjectLike(v) && passes(() => Map.prototype.has.call(v)),
  isSet: (v) => isObjectLike(v) && passes(() => Set.prototype.has.call(v)),
  isWeakMap: (v) => isObjectLike(v) && passes(() => WeakMap.prototype.has.call(v, {})),
  isWeakSet: (v) => isObjectLike(v) && passes(() => WeakSet.prototype.has.call(v, {})),
  isMapIterator: (v) => tagOf(v) === '[object Map Iterator]',
  isSetIterator: (v) => tagOf(v) === '[object Set Iterator]',
  isArrayBuffer: (v) => isObjectLike(v) && passes(() => arrayBufferLength.call(v)),
  isSharedArrayBuffer: (v) => sharedLength !== null && isObjectLike(v) && passes(() => sharedLength.call(v)),
  isAnyArrayBuffer: (v) => types.isArrayBuffer(v) || types.isSharedArrayBuffer(v),
  isArrayBufferView: (v) => ArrayBuffer.isView(v),
  isDataView: (v) => isObjectLike(v) && passes(() => dataViewLength.call(v)),
  isTypedArray: (v) => typedArrayTag.call(v) !== undefined,
  isAsyncFunction: (v) => fnTag(v) === 'AsyncFunction' || fnTag(v) === 'AsyncGeneratorFunction',
  isGeneratorFunction: (v) => fnTag(v) === 'GeneratorFunction' || fnTag(v) === 'AsyncGeneratorFunction',
  isGeneratorObject: (v) => tagOf(v) === '[object Generator]' || tagOf(v) === '[object AsyncGenerator]',
  isArgumentsObject: (v) => tagOf(v) === '[object Arguments]',
  isNativeError: (v) => v instanceof Error || (isObjectLike(v) && !(Symbol.toStringTag in v) && tagOf(v) === '[object Error]'),
  isNumberObject: boxOf(Number),
  isStringObject: boxOf(String),
  isBooleanObject: boxOf(Boolean),
  isBigIntObject: boxOf(BigInt),
  isSymbolObject: boxOf(Symbol),
  isBoxedPrimitive: (v) => [Number, String, Boolean, BigInt, Symbol].some((T) => boxOf(T)(v)),
  isModuleNamespaceObject: (v) => isObjectLike(v) && Object.getPrototypeOf(v) === null && v[Symbol.toStringTag] === 'Module',
  // Proxies and host objects cannot be told apart from plain JavaScript.
  isProxy: () => false,
  isExternal: () => false,
  isKeyObject: () => false,
  isCryptoKey: () => false,
};
for (const name of ['Uint8Array', 'Uint8ClampedArray', 'Uint16Array', 'Uint32Array', 'Int8Array',
  'Int16Array', 'Int32Array', 'Float32Array', 'Float64Array', 'BigInt64Array', 'BigUint64Array']) {
  types[`is${name}`] = (v) => typedArrayTag.call(v) === name;
}

function stripVTControlCharacters(str) {
  if (typeof str !== 'string') throw new codes.ERR_INVALID_ARG_TYPE('str', 'string', str);
  // eslint-disable-next-line no-control-regex
  return str.replace(/[\u001B\u009B][[\]()#;?]*(?:(?:(?:(?:;[-a-zA-Z\d/#&.:=?%@~_]+)*|[a-zA-Z\d]+(?:;[-a-zA-Z\d/#&.:=?%@~_]*)*)?\u0007)|(?:(?:\d{1,4}(?:;\d{0,4})*)?[\dA-PR-TZcf-ntqry=><~]))/g, '');
}

function toUSVString(str) {
  return String(str).replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

const isPrimitive = (v) => v === null || (typeof v !== 'object' && typeof v !== 'function');

// Loaded on first use: most scripts never parse arguments this way.
// errno -> [name, message], for every error libuv knows.
function getSystemErrorMap() {
  return new Map(binding.errorList().map(([errno, name, message]) => [errno, [name, message]]));
}

function getSystemErrorName(err) {
  validateNumber(err, 'err');
  if (err >= 0 || !Number.isSafeInteger(err)) throw new codes.ERR_OUT_OF_RANGE('err', 'a negative integer', err);
  const entry = binding.errorList().find((e) => e[0] === err);
  return entry ? entry[1] : `Unknown system error ${err}`;
}

function parseArgs(config) {
  return require('internal/parse_args').parseArgs(config);
}

module.exports = {
  format,
  formatWithOptions,
  inspect,
  promisify,
  callbackify,
  inherits,
  deprecate,
  debuglog,
  debug: debuglog,
  types,
  isDeepStrictEqual,
  parseArgs,
  getSystemErrorMap,
  getSystemErrorName,
  stripVTControlCharacters,
  toUSVString,
  isArray: Array.isArray,
  isBoolean: (v) => typeof v === 'boolean',
  isBuffer: (v) => typeof Buffer === 'function' && Buffer.isBuffer(v),
  isDate: types.isDate,
  isError: types.isNativeError,
  isFunction: (v) => typeof v === 'function',
  isNull: (v) => v === null,
  isNullOrUndefined: (v) => v === null || v === undefined,
  isNumber: (v) => typeof v === 'number',
  isObject: (v) => v !== null && typeof v === 'object',
  isPrimitive,
  isRegExp: types.isRegExp,
  isString: (v) => typeof v === 'string',
  isSymbol: (v) => typeof v === 'symbol',
  isUndefined: (v) => v === undefined,
};

// Read through the globals when asked, so that a global installed on first use (which may
// itself come from this module) is not touched while util loads.
for (const name of ['TextEncoder', 'TextDecoder']) {
  Object.defineProperty(module.exports, name, {
    enumerable: true, configurable: true, get: () => globalThis[name],
  });
}
