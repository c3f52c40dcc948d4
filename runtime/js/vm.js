// vm: code compiled and run in the runtime's realm or in contexts of their own.
// A context is a realm with the ECMAScript globals alone, linked to its
// sandbox object (builtins/vm.cpp): names the script reads and does not
// declare come from the sandbox, live; undeclared assignments go to it. The
// sandbox's own properties are accessors on the global while code runs, so
// that `var x` keeps the sandbox's x; names a script declares are copied to the
// sandbox after each run and back from it before the next.
'use strict';

const binding = internalBinding('vm');
const {
  codes, validateBoolean, validateInteger, validateObject, validateString,
} = require('internal/errors');
const { unsupported } = require('internal/unsupported');

const ObjectIs = Object.is;
const ReflectDefineProperty = Reflect.defineProperty;
const ReflectOwnKeys = Reflect.ownKeys;
const ReflectSet = Reflect.set;
const getOwnDescriptor = Object.getOwnPropertyDescriptor;
const defineProperty = Object.defineProperty;
const hasOwn = Object.prototype.hasOwnProperty.call.bind(Object.prototype.hasOwnProperty);

// A sandbox's context record, { handle, global, baseline (the global's own
// properties as the realm made them), linked (names that are accessors to the
// sandbox), declared (names the global holds itself) }, is a private field of
// the sandbox, which reflection does not show and a frozen object takes, so
// that the sandbox and its context, which refer to each other, are collected
// together (the engine's WeakMap would keep a key that its value reaches
// alive). A base class that returns the sandbox lets the field be added to it.
class ReturnTarget {
  constructor(target) {
    return target;
  }
}

class ContextField extends ReturnTarget {
  #record;

  constructor(sandbox, record) {
    super(sandbox);
    this.#record = record;
  }

  static recordOf(object) {
    return #record in object ? object.#record : undefined;
  }
}

function recordOf(object) {
  if (object === null || typeof object !== 'object') return undefined;
  return ContextField.recordOf(object);
}

function ownStringKeys(object) {
  return ReflectOwnKeys(object).filter((key) => typeof key === 'string');
}

function isContext(object) {
  validateObjectLike(object, 'object');
  return recordOf(object) !== undefined;
}

// The context record of `object`; `type` as Node names a context there.
function validateContext(object, name, type = 'vm.Context') {
  const record = recordOf(object);
  if (!record) throw new codes.ERR_INVALID_ARG_TYPE(name, type, object);
  return record;
}

function validateInt32(value, name) {
  validateInteger(value, name, -2147483648, 2147483647);
}

function validateTimeout(value) {
  if (value === undefined) return 0;
  validateInteger(value, 'options.timeout', 1, 4294967295);
  return value;
}

// An object, arrays included (and functions where allowed), as Node checks
// sandboxes and scopes.
function validateObjectLike(value, name, allowFunction = false) {
  if (value === null || (typeof value !== 'object' && !(allowFunction && typeof value === 'function'))) {
    throw new codes.ERR_INVALID_ARG_TYPE(name, 'object', value);
  }
}

// The options of a run: its timeout in ms (0: none).
function runOptions(options) {
  if (options === undefined) return 0;
  validateObject(options, 'options');
  const { displayErrors = true, breakOnSigint = false } = options;
  validateBoolean(displayErrors, 'options.displayErrors');
  validateBoolean(breakOnSigint, 'options.breakOnSigint');
  if (breakOnSigint) unsupported('runInContext', 'vm breakOnSigint option')();
  return validateTimeout(options.timeout);
}

// The source as the engine gets it: lineOffset and columnOffset as blank lines
// and spaces before it, so that its positions in stacks come out as asked.
function positioned(code, lineOffset, columnOffset) {
  const lines = lineOffset > 0 ? '\n'.repeat(lineOffset) : '';
  const columns = columnOffset > 0 ? ' '.repeat(columnOffset) : '';
  return lines + columns + code;
}

// Before a run: the sandbox's own properties as accessors of the global, and
// what the host changed of the names declared in earlier runs.
function linkIn(record, sandbox) {
  const { global, baseline, linked, declared } = record;
  for (const key of linked) {
    if (!hasOwn(sandbox, key)) {
      delete global[key];
      linked.delete(key);
    }
  }
  for (const key of declared) {
    // A const or a read-only property the script made stays the script's.
    if (hasOwn(sandbox, key) && !ObjectIs(sandbox[key], global[key])) ReflectSet(global, key, sandbox[key]);
  }
  for (const key of ownStringKeys(sandbox)) {
    if (linked.has(key) || declared.has(key)) continue;
    const own = getOwnDescriptor(global, key);
    if (own && (!own.configurable || !baseline.has(key))) continue;
    defineProperty(global, key, {
      get() { return sandbox[key]; },
      set(value) { ReflectSet(sandbox, key, value); },
      enumerable: true,
      configurable: true,
    });
    linked.add(key);
  }
}

// After a run: what the script declared or defined on its global, and the
// intrinsics it replaced, to the sandbox, as far as the sandbox lets it.
function linkOut(record, sandbox) {
  const { global, baseline, linked, declared } = record;
  for (const key of ownStringKeys(global)) {
    const own = getOwnDescriptor(global, key);
    if (linked.has(key)) {
      if (own.get && own.set) continue;
      // A function declaration took the accessor's place.
      linked.delete(key);
    } else if (!declared.has(key) && baseline.has(key) && ObjectIs(own.value, baseline.get(key))) {
      continue;
    }
    declared.add(key);
    if (own.get || own.set) {
      const theirs = getOwnDescriptor(sandbox, key);
      if (!theirs || theirs.get !== own.get || theirs.set !== own.set) {
        ReflectDefineProperty(sandbox, key, { get: own.get, set: own.set, enumerable: own.enumerable, configurable: true });
      }
    } else if (!hasOwn(sandbox, key) || !ObjectIs(sandbox[key], own.value)) {
      ReflectSet(sandbox, key, own.value);
    }
  }
}

function runIn(record, sandbox, code, filename, timeout) {
  linkIn(record, sandbox);
  try {
    return binding.run(record.handle, code, filename, timeout);
  } finally {
    linkOut(record, sandbox);
  }
}

function validateContextOptions(options) {
  validateObject(options, 'options');
  const { name, origin, codeGeneration, microtaskMode } = options;
  if (name !== undefined) validateString(name, 'options.name');
  if (origin !== undefined) validateString(origin, 'options.origin');
  if (codeGeneration !== undefined) validateObject(codeGeneration, 'options.codeGeneration');
  if (microtaskMode !== undefined) {
    if (microtaskMode !== 'afterEvaluate') {
      throw new codes.ERR_INVALID_ARG_VALUE('options.microtaskMode', microtaskMode,
        "must be one of: 'afterEvaluate', undefined");
    }
    unsupported('createContext', 'vm microtaskMode option')();
  }
  if (codeGeneration && (codeGeneration.strings === false || codeGeneration.wasm === false)) {
    unsupported('createContext', 'vm codeGeneration option')();
  }
}

function createContext(contextObject = {}, options = {}) {
  if (recordOf(contextObject)) return contextObject;
  validateContextOptions(options);
  validateObjectLike(contextObject, 'object');
  const handle = binding.makeContext(contextObject);
  const global = binding.globalOf(handle);
  // V8's contexts have these, and code written for Node reaches for them.
  for (const key of ['captureStackTrace', 'stackTraceLimit']) {
    defineProperty(global.Error, key, getOwnDescriptor(Error, key));
  }
  const baseline = new Map(ownStringKeys(global).map((key) => [key, getOwnDescriptor(global, key).value]));
  new ContextField(contextObject, { handle, global, baseline, linked: new Set(), declared: new Set() });
  return contextObject;
}

// The context options among a run's options (runInNewContext's).
function contextOptions(options) {
  if (options === undefined || options === null || typeof options !== 'object') return {};
  const out = {};
  if (options.contextName !== undefined) out.name = options.contextName;
  if (options.contextOrigin !== undefined) out.origin = options.contextOrigin;
  if (options.contextCodeGeneration !== undefined) out.codeGeneration = options.contextCodeGeneration;
  if (options.microtaskMode !== undefined) out.microtaskMode = options.microtaskMode;
  return out;
}

const kCode = Symbol('code');
const kFilename = Symbol('filename');

class Script {
  constructor(code, options = {}) {
    code = `${code}`;
    if (typeof options === 'string') options = { filename: options };
    else validateObject(options, 'options');
    const {
      filename = 'evalmachine.<anonymous>', lineOffset = 0, columnOffset = 0, cachedData,
      produceCachedData = false,
    } = options;
    validateString(filename, 'options.filename');
    validateInt32(lineOffset, 'options.lineOffset');
    validateInt32(columnOffset, 'options.columnOffset');
    validateBoolean(produceCachedData, 'options.produceCachedData');
    this[kCode] = positioned(code, lineOffset, columnOffset);
    this[kFilename] = filename;
    // Compiled here for its syntax errors; each run compiles it for its realm.
    binding.compile(this[kCode], filename);
    // The engine keeps no code cache: one given is not used, none is made.
    if (cachedData !== undefined) this.cachedDataRejected = true;
    if (produceCachedData) this.cachedDataProduced = false;
  }

  runInThisContext(options) {
    return binding.run(undefined, this[kCode], this[kFilename], runOptions(options));
  }

  runInContext(contextifiedObject, options) {
    const record = validateContext(contextifiedObject, 'contextifiedObject');
    return runIn(record, contextifiedObject, this[kCode], this[kFilename], runOptions(options));
  }

  runInNewContext(contextObject, options) {
    const context = createContext(contextObject, contextOptions(options));
    return this.runInContext(context, options);
  }

  createCachedData() {
    return unsupported('createCachedData', 'script.createCachedData()')();
  }
}

function scriptOptions(options) {
  return typeof options === 'string' ? { filename: options } : options;
}

function createScript(code, options) {
  return new Script(code, options);
}

function runInContext(code, contextifiedObject, options) {
  validateContext(contextifiedObject, 'contextifiedObject');
  options = scriptOptions(options);
  return new Script(code, options).runInContext(contextifiedObject, options);
}

function runInNewContext(code, contextObject, options) {
  options = scriptOptions(options);
  const context = createContext(contextObject, contextOptions(options));
  return new Script(code, options).runInContext(context, options);
}

function runInThisContext(code, options) {
  options = scriptOptions(options);
  return new Script(code, options).runInThisContext(options);
}

// The function's source: each extension a `with` around it, the first one
// outermost; each layer takes its object as its argument, so that no name of
// ours is in scope of the body.
function functionSource(code, params, extensionCount) {
  let source = `(function (${params.join(', ')}) {${code}\n})`;
  for (let i = 0; i < extensionCount; i++) source = `(function () { with (arguments[0]) return ${source}; })`;
  return source;
}

function compileFunction(code, params = [], options = {}) {
  validateString(code, 'code');
  if (!Array.isArray(params)) throw new codes.ERR_INVALID_ARG_TYPE('params', 'Array', params);
  params.forEach((param, i) => validateString(param, `params[${i}]`));
  validateObject(options, 'options');
  const {
    filename = '', columnOffset = 0, lineOffset = 0, cachedData, produceCachedData = false,
    parsingContext, contextExtensions = [],
  } = options;
  validateString(filename, 'options.filename');
  validateInt32(columnOffset, 'options.columnOffset');
  validateInt32(lineOffset, 'options.lineOffset');
  validateBoolean(produceCachedData, 'options.produceCachedData');
  const record = parsingContext === undefined
    ? undefined : validateContext(parsingContext, 'options.parsingContext', 'Context');
  if (!Array.isArray(contextExtensions)) {
    throw new codes.ERR_INVALID_ARG_TYPE('options.contextExtensions', 'Array', contextExtensions);
  }
  contextExtensions.forEach((extension, i) =>
    validateObjectLike(extension, `options.contextExtensions[${i}]`, true));
  const source = positioned(functionSource(code, params, contextExtensions.length), lineOffset, columnOffset);
  let fn = record
    ? runIn(record, parsingContext, source, filename, 0)
    : binding.run(undefined, source, filename, 0);
  for (const extension of contextExtensions) fn = fn(extension);
  if (cachedData !== undefined) fn.cachedDataRejected = true;
  if (produceCachedData) fn.cachedDataProduced = false;
  return fn;
}

const constants = Object.freeze(Object.assign(Object.create(null), {
  USE_MAIN_CONTEXT_DEFAULT_LOADER: Symbol('vm_dynamic_import_main_context_default'),
  DONT_CONTEXTIFY: Symbol('vm_context_no_contextify'),
}));

module.exports = {
  Script,
  compileFunction,
  constants,
  createContext,
  createScript,
  isContext,
  measureMemory: unsupported('measureMemory', 'vm.measureMemory()'),
  runInContext,
  runInNewContext,
  runInThisContext,
};
