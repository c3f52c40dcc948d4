// Node-style errors for the built-ins.
//
//   const { codes, AbortError, makeNodeError, describeReceived } = require('internal/errors');
//   throw new codes.ERR_INVALID_ARG_TYPE('path', 'string', value);
//   throw new codes.ERR_OUT_OF_RANGE('size', '>= 0', value);
//   throw new codes.ERR_INVALID_ARG_VALUE('encoding', value, 'is invalid encoding');
//
// Every error keeps its plain class (TypeError, RangeError, Error), gets an own enumerable
// `code`, and prints as `TypeError [CODE]: message`, like Node's. A built-in that needs a code
// not listed here adds it once: makeNodeError('ERR_X', TypeError, (a, b) => `text ${a}`)
// (the message may also be a fixed string); it lands in `codes` too.
// The validate* helpers throw the matching error for the common argument checks.
//
// This is the one place Node's messages are kept: native code makes its errors from the
// same table, nodeErrors (engine/node_errors.h).
'use strict';

const { inspect } = internalBinding('util');

const codes = {};
// code -> [name of its class, message or the function of the arguments making it].
const nodeErrors = { __proto__: null };

function makeNodeError(code, Base, message) {
  nodeErrors[code] = [Base.name, message];
  const NodeError = class extends Base {
    constructor(...args) {
      super(typeof message === 'function' ? message(...args) : message);
      Object.defineProperty(this, 'code', {
        value: code, enumerable: true, writable: true, configurable: true,
      });
      // The stack's first line names the code, as Node prints it.
      const stack = this.stack;
      const head = `${Base.name}: `;
      if (typeof stack === 'string' && stack.startsWith(head)) {
        Object.defineProperty(this, 'stack', {
          value: `${Base.name} [${code}]: ${stack.slice(head.length)}`,
          enumerable: false, writable: true, configurable: true,
        });
      }
    }
    toString() { return `${this.name} [${code}]: ${this.message}`; }
  };
  Object.defineProperty(NodeError, 'name', { value: Base.name });
  codes[code] = NodeError;
  return NodeError;
}

// How Node names a received value at the end of its argument messages.
function describeReceived(value) {
  if (value === null || value === undefined) return String(value);
  switch (typeof value) {
    case 'function':
      return `function ${value.name}`;
    case 'object':
      if (value.constructor && 'name' in value.constructor) return `an instance of ${value.constructor.name}`;
      return inspect(value, { depth: -1 });
    case 'string':
      // Cut before quoting; quoted in double quotes only when it holds a single one.
      if (value.length > 28) value = `${value.slice(0, 25)}...`;
      return value.includes("'") ? `type string (${JSON.stringify(value)})` : `type string ('${value}')`;
    default:
      return `type ${typeof value} (${inspect(value, { colors: false })})`;
  }
}

function listWords(words, lastJoin) {
  if (words.length > 2) return `${words.slice(0, -1).join(', ')}, ${lastJoin} ${words[words.length - 1]}`;
  return words.join(` ${lastJoin} `);
}

const kPrimitiveTypes = ['string', 'function', 'number', 'object', 'Function', 'Object',
  'boolean', 'bigint', 'symbol'];

function invalidArgType(name, expected, actual) {
  if (!Array.isArray(expected)) expected = [expected];
  let msg = name.endsWith(' argument') ? `The ${name} `
    : `The "${name}" ${name.includes('.') ? 'property' : 'argument'} `;
  msg += 'must be ';
  const types = [];
  const instances = [];
  const other = [];
  for (const e of expected) {
    if (kPrimitiveTypes.includes(e)) types.push(e.toLowerCase());
    else if (/^([A-Z][a-z0-9]*)+$/.test(e)) instances.push(e);
    else other.push(e);
  }
  // "object" next to class names reads better as the class Object.
  if (instances.length > 0 && types.includes('object')) {
    types.splice(types.indexOf('object'), 1);
    instances.push('Object');
  }
  const parts = [];
  if (types.length > 0) {
    parts.push(types.length === 1 ? `of type ${types[0]}` : `one of type ${listWords(types, 'or')}`);
  }
  if (instances.length > 0) parts.push(`an instance of ${listWords(instances, 'or')}`);
  if (other.length > 0) {
    if (other.length > 1) parts.push(`one of ${listWords(other, 'or')}`);
    else parts.push(other[0].toLowerCase() !== other[0] ? `an ${other[0]}` : other[0]);
  }
  return `${msg}${parts.join(' or ')}. Received ${describeReceived(actual)}`;
}

// 1_000_000 as Node writes large numbers in range errors.
function withSeparators(text) {
  let out = '';
  let i = text.length;
  const end = text[0] === '-' ? 1 : 0;
  for (; i >= end + 4; i -= 3) out = `_${text.slice(i - 3, i)}${out}`;
  return `${text.slice(0, i)}${out}`;
}

function outOfRange(name, range, input) {
  let received;
  if (Number.isInteger(input) && Math.abs(input) > 2 ** 32) {
    received = withSeparators(String(input));
  } else if (typeof input === 'bigint') {
    received = String(input);
    if (input > 2n ** 32n || input < -(2n ** 32n)) received = withSeparators(received);
    received += 'n';
  } else {
    received = inspect(input);
  }
  return `The value of "${name}" is out of range. It must be ${range}. Received ${received}`;
}

function invalidArgValue(name, value, reason = 'is invalid') {
  let shown = inspect(value);
  if (shown.length > 128) shown = `${shown.slice(0, 128)}...`;
  const kind = name.includes('.') ? 'property' : 'argument';
  return `The ${kind} '${name}' ${reason}. Received ${shown}`;
}

makeNodeError('ERR_INVALID_ARG_TYPE', TypeError, invalidArgType);
makeNodeError('ERR_INVALID_ARG_VALUE', TypeError, invalidArgValue);
makeNodeError('ERR_OUT_OF_RANGE', RangeError, outOfRange);
makeNodeError('ERR_UNHANDLED_ERROR', Error, (...err) => {
  const msg = 'Unhandled error.';
  return err.length === 0 ? msg : `${msg} (${inspect(err[0])})`;
});
makeNodeError('ERR_MISSING_ARGS', TypeError, (...names) => {
  const quoted = names.map((n) => (Array.isArray(n) ? n.map((m) => `"${m}"`).join(' or ') : `"${n}"`));
  const list = quoted.length > 2
    ? `${quoted.slice(0, -1).join(', ')}, and ${quoted[quoted.length - 1]}`
    : quoted.join(' and ');
  return `The ${list} argument${names.length > 1 ? 's' : ''} must be specified`;
});
makeNodeError('ERR_INVALID_RETURN_VALUE', TypeError, (input, name, value) =>
  `Expected ${input} to be returned from the "${name}" function but got ${describeReceived(value)}.`);
makeNodeError('ERR_FALSY_VALUE_REJECTION', Error, 'Promise was rejected with falsy value');
makeNodeError('ERR_UNKNOWN_ENCODING', TypeError, (enc) => `Unknown encoding: ${enc}`);
makeNodeError('ERR_INVALID_THIS', TypeError, (type) => `Value of "this" must be of type ${type}`);
makeNodeError('ERR_METHOD_NOT_IMPLEMENTED', Error, (name) => `The ${name} method is not implemented`);
makeNodeError('ERR_INVALID_URI', URIError, 'URI malformed');
makeNodeError('ERR_AMBIGUOUS_ARGUMENT', TypeError, (name, reason) => `The "${name}" argument is ambiguous. ${reason}`);
makeNodeError('ERR_ILLEGAL_CONSTRUCTOR', TypeError, 'Illegal constructor');
makeNodeError('ERR_INTERNAL_ASSERTION', Error, (message) => {
  const suffix = 'This is caused by either a bug in Node.js or incorrect usage of Node.js internals.\n' +
    'Please open an issue with this stack trace at https://github.com/nodejs/node/issues\n';
  return message === undefined ? suffix : `${message}\n${suffix}`;
});
makeNodeError('ERR_PERFORMANCE_INVALID_TIMESTAMP', TypeError, (value) => `${value} is not a valid timestamp`);
makeNodeError('ERR_PERFORMANCE_MEASURE_INVALID_OPTIONS', TypeError, (reason) => reason);

class AbortError extends Error {
  constructor(message = 'The operation was aborted', options = undefined) {
    super(message, options);
    this.code = 'ABORT_ERR';
    this.name = 'AbortError';
  }
}

function validateFunction(value, name) {
  if (typeof value !== 'function') throw new codes.ERR_INVALID_ARG_TYPE(name, 'Function', value);
}

function validateString(value, name) {
  if (typeof value !== 'string') throw new codes.ERR_INVALID_ARG_TYPE(name, 'string', value);
}

function validateBoolean(value, name) {
  if (typeof value !== 'boolean') throw new codes.ERR_INVALID_ARG_TYPE(name, 'boolean', value);
}

function validateObject(value, name) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new codes.ERR_INVALID_ARG_TYPE(name, 'Object', value);
  }
}

function validateNumber(value, name, min = undefined, max = undefined) {
  if (typeof value !== 'number') throw new codes.ERR_INVALID_ARG_TYPE(name, 'number', value);
  if ((min != null && value < min) || (max != null && value > max) ||
      ((min != null || max != null) && Number.isNaN(value))) {
    const range = min != null && max != null ? `>= ${min} && <= ${max}`
      : min != null ? `>= ${min}` : `<= ${max}`;
    throw new codes.ERR_OUT_OF_RANGE(name, range, value);
  }
}

function validateInteger(value, name, min = Number.MIN_SAFE_INTEGER, max = Number.MAX_SAFE_INTEGER) {
  if (typeof value !== 'number') throw new codes.ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isInteger(value)) throw new codes.ERR_OUT_OF_RANGE(name, 'an integer', value);
  if (value < min || value > max) throw new codes.ERR_OUT_OF_RANGE(name, `>= ${min} && <= ${max}`, value);
}

function validateAbortSignal(signal, name) {
  if (signal !== undefined && (signal === null || typeof signal !== 'object' || !('aborted' in signal))) {
    throw new codes.ERR_INVALID_ARG_TYPE(name, 'AbortSignal', signal);
  }
}

module.exports = {
  codes,
  makeNodeError,
  nodeErrors,
  describeReceived,
  AbortError,
  validateFunction,
  validateString,
  validateBoolean,
  validateObject,
  validateNumber,
  validateInteger,
  validateAbortSignal,
};
