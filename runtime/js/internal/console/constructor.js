// The Console class, which writes to the streams it is given. Methods are bound
// to their console, as in Node, so that `const { log } = new Console(...)` works.
'use strict';

const { codes, makeNodeError, validateObject } = require('internal/errors');
const { formatWithOptions, inspect } = require('util');
const { formatDuration } = internalBinding('util');

const ERR_CONSOLE_WRITABLE_STREAM = codes.ERR_CONSOLE_WRITABLE_STREAM ||
  makeNodeError('ERR_CONSOLE_WRITABLE_STREAM', TypeError,
    (name) => `Console expects a writable stream instance for ${name}`);

const kMethods = ['log', 'warn', 'dir', 'time', 'timeEnd', 'timeLog', 'trace', 'assert', 'clear', 'count',
  'countReset', 'group', 'groupEnd', 'table', 'debug', 'info', 'dirxml', 'error', 'groupCollapsed'];

const isWritable = (stream) => stream !== null && typeof stream === 'object' && typeof stream.write === 'function';

function Console(options, stderr, ignoreErrors) {
  if (!new.target) return Reflect.construct(Console, arguments);
  if (!options || typeof options.write === 'function') options = { stdout: options, stderr, ignoreErrors };
  const { stdout, stderr: errors = stdout, ignoreErrors: ignore = true, inspectOptions, groupIndentation = 2 } = options;
  if (!isWritable(stdout)) throw new ERR_CONSOLE_WRITABLE_STREAM('stdout');
  if (!isWritable(errors)) throw new ERR_CONSOLE_WRITABLE_STREAM('stderr');
  if (inspectOptions !== undefined) validateObject(inspectOptions, 'options.inspectOptions');
  const state = {
    stdout, stderr: errors, ignore, inspectOptions: inspectOptions || {}, step: groupIndentation,
    indent: '', counts: new Map(), timers: new Map(),
  };
  for (const name of kMethods) {
    Object.defineProperty(this, name, {
      value: Console.prototype[name].bind(this), writable: true, enumerable: true, configurable: true,
    });
  }
  Object.defineProperty(this, kState, { value: state });
}

const kState = Symbol('console state');

function write(console, toErrors, args) {
  const state = console[kState];
  let text = formatWithOptions(state.inspectOptions, ...args);
  if (state.indent) text = state.indent + text.replace(/\n/g, `\n${state.indent}`);
  const stream = toErrors ? state.stderr : state.stdout;
  if (!state.ignore) return stream.write(`${text}\n`);
  try {
    stream.write(`${text}\n`);
  } catch {
    // Ignored, as Node's console does by default.
  }
}

function label(value) {
  return value === undefined ? 'default' : `${value}`;
}

Console.prototype = {
  log(...args) { write(this, false, args); },
  warn(...args) { write(this, true, args); },
  dir(value, options) {
    write(this, false, [inspect(value, { customInspect: false, ...this[kState].inspectOptions, ...options })]);
  },
  time(name) {
    const { timers } = this[kState];
    const key = label(name);
    if (timers.has(key)) return process.emitWarning(`Label '${key}' already exists for console.time()`);
    timers.set(key, performance.now());
  },
  timeEnd(name) {
    const { timers } = this[kState];
    const key = label(name);
    if (!timers.has(key)) return process.emitWarning(`No such label '${key}' for console.timeEnd()`);
    write(this, false, [`${key}: ${formatDuration(performance.now() - timers.get(key))}`]);
    timers.delete(key);
  },
  timeLog(name, ...data) {
    const { timers } = this[kState];
    const key = label(name);
    if (!timers.has(key)) return process.emitWarning(`No such label '${key}' for console.timeLog()`);
    write(this, false, [`${key}: ${formatDuration(performance.now() - timers.get(key))}`, ...data]);
  },
  trace(...args) {
    const holder = { name: 'Trace', message: formatWithOptions(this[kState].inspectOptions, ...args) };
    Error.captureStackTrace(holder, this.trace);
    write(this, true, [holder.stack]);
  },
  assert(value, ...args) {
    if (value) return;
    if (typeof args[0] === 'string') args[0] = `Assertion failed: ${args[0]}`;
    else args.unshift('Assertion failed');
    write(this, true, args);
  },
  // Clearing a screen needs a terminal; like Node, not a stream of the caller's.
  clear() {},
  count(name) {
    const { counts } = this[kState];
    const key = label(name);
    const count = (counts.get(key) || 0) + 1;
    counts.set(key, count);
    write(this, false, [`${key}: ${count}`]);
  },
  countReset(name) {
    const { counts } = this[kState];
    const key = label(name);
    if (!counts.has(key)) return process.emitWarning(`Count for '${key}' does not exist`);
    counts.delete(key);
  },
  group(...data) {
    if (data.length > 0) write(this, false, data);
    const state = this[kState];
    state.indent += ' '.repeat(state.step);
  },
  groupEnd() {
    const state = this[kState];
    state.indent = state.indent.slice(0, Math.max(0, state.indent.length - state.step));
  },
  table(data, properties) {
    const text = require('internal/console_table').table(data, properties);
    write(this, false, text === null ? [data] : [text]);
  },
};
Object.defineProperty(Console.prototype, 'constructor', { value: Console, writable: true, configurable: true });
Console.prototype.debug = Console.prototype.log;
Console.prototype.info = Console.prototype.log;
Console.prototype.dirxml = Console.prototype.log;
Console.prototype.error = Console.prototype.warn;
Console.prototype.groupCollapsed = Console.prototype.group;

module.exports = { Console };
