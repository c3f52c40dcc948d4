// structuredClone: the HTML structured clone of plain data (objects, arrays,
// Map, Set, Date, RegExp, errors, ArrayBuffers and their views, boxed
// primitives), keeping shared references and cycles. Anything else throws
// DataCloneError, as in browsers and Node.
'use strict';

const { DOMException } = require('internal/dom_exception');
const { codes } = require('internal/errors');

const errorConstructors = { Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError, URIError };
const typedArrays = {
  Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,
  Float32Array, Float64Array, BigInt64Array, BigUint64Array,
};
const toStringTag = (value) => Object.prototype.toString.call(value).slice(8, -1);

function uncloneable(value) {
  let shown;
  if (typeof value === 'symbol' || typeof value === 'function') shown = String(value);
  else shown = `#<${toStringTag(value) === 'Object' ? (value.constructor && value.constructor.name) || 'Object' : toStringTag(value)}>`;
  return new DOMException(`${shown} could not be cloned.`, 'DataCloneError');
}

function cloneValue(value, memo) {
  const type = typeof value;
  if (type === 'symbol' || type === 'function') throw uncloneable(value);
  if (value === null || type !== 'object') return value;
  if (memo.has(value)) return memo.get(value);

  const tag = toStringTag(value);
  let out;
  switch (tag) {
    case 'Boolean': out = Object(Boolean.prototype.valueOf.call(value)); break;
    case 'Number': out = Object(Number.prototype.valueOf.call(value)); break;
    case 'String': out = Object(String.prototype.valueOf.call(value)); break;
    case 'BigInt': out = Object(BigInt.prototype.valueOf.call(value)); break;
    case 'Date': out = new Date(Date.prototype.getTime.call(value)); break;
    case 'RegExp': out = new RegExp(value.source, value.flags); break;
    case 'ArrayBuffer': out = ArrayBuffer.prototype.slice.call(value, 0); break;
    case 'DataView': {
      const buffer = cloneValue(value.buffer, memo);
      out = new DataView(buffer, value.byteOffset, value.byteLength);
      break;
    }
    case 'Map':
      out = new Map();
      memo.set(value, out);
      for (const [k, v] of Map.prototype.entries.call(value)) out.set(cloneValue(k, memo), cloneValue(v, memo));
      return out;
    case 'Set':
      out = new Set();
      memo.set(value, out);
      for (const v of Set.prototype.values.call(value)) out.add(cloneValue(v, memo));
      return out;
    case 'Array':
      out = new Array(value.length);
      memo.set(value, out);
      for (const key of Object.keys(value)) out[key] = cloneValue(value[key], memo);
      return out;
    case 'Error': {
      const name = value.name;
      const Ctor = Object.prototype.hasOwnProperty.call(errorConstructors, name) ? errorConstructors[name] : Error;
      out = Object.create(Ctor.prototype);
      memo.set(value, out);
      const own = (key) => Object.getOwnPropertyDescriptor(value, key);
      if (own('message')) {
        Object.defineProperty(out, 'message', { value: `${value.message}`, writable: true, configurable: true });
      }
      if (typeof value.stack === 'string') {
        Object.defineProperty(out, 'stack', { value: value.stack, writable: true, configurable: true });
      }
      if (own('cause')) {
        Object.defineProperty(out, 'cause', { value: cloneValue(value.cause, memo), writable: true, configurable: true });
      }
      return out;
    }
    default:
      if (ArrayBuffer.isView(value) && Object.prototype.hasOwnProperty.call(typedArrays, tag)) {
        const buffer = cloneValue(value.buffer, memo);
        out = new typedArrays[tag](buffer, value.byteOffset, value.length);
        break;
      }
      if (tag !== 'Object') throw uncloneable(value);
      out = {};
      memo.set(value, out);
      for (const key of Object.keys(value)) out[key] = cloneValue(value[key], memo);
      return out;
  }
  memo.set(value, out);
  return out;
}

function structuredClone(value, options) {
  if (arguments.length === 0) {
    const error = new TypeError('The value argument must be specified');
    Object.defineProperty(error, 'code', { value: 'ERR_MISSING_ARGS', enumerable: true, writable: true, configurable: true });
    throw error;
  }
  if (options !== undefined && options !== null && typeof options !== 'object') {
    throw new codes.ERR_INVALID_ARG_TYPE('options', 'Object', options);
  }
  return cloneValue(value, new Map());
}

module.exports = { structuredClone };
