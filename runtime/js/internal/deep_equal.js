// Deep equality as assert.deepEqual (loose) and assert.deepStrictEqual / util.isDeepStrictEqual
// (strict) define it:
//   const { isDeepEqual, isDeepStrictEqual } = require('internal/deep_equal');
// Strict compares primitives with Object.is and also prototypes, symbol keys and type tags;
// loose compares primitives with == and ignores prototypes.
'use strict';

const tagOf = (v) => Object.prototype.toString.call(v);
const isObject = (v) => v !== null && (typeof v === 'object' || typeof v === 'function');

function ownKeys(obj, strict) {
  const keys = Object.keys(obj);
  if (strict) {
    for (const s of Object.getOwnPropertySymbols(obj)) {
      if (Object.prototype.propertyIsEnumerable.call(obj, s)) keys.push(s);
    }
  }
  return keys;
}

function primitiveEqual(a, b, strict) {
  if (strict) return Object.is(a, b);
  // eslint-disable-next-line eqeqeq
  return a == b || (Number.isNaN(a) && Number.isNaN(b));
}

function boxedValue(v) {
  for (const Type of [Number, String, Boolean, BigInt, Symbol]) {
    try {
      return { type: Type, value: Type.prototype.valueOf.call(v) };
    } catch {
      // not this kind of box
    }
  }
  return null;
}

function equal(a, b, strict, memo) {
  if (a === b) return a !== 0 || !strict || Object.is(a, b);
  if (!isObject(a) || !isObject(b)) {
    if (isObject(a) || isObject(b)) return false;
    return primitiveEqual(a, b, strict);
  }
  // Functions are equal only to themselves.
  if (typeof a === 'function' || typeof b === 'function') return false;
  if (strict && Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
  const tag = tagOf(a);
  if (tag !== tagOf(b)) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;

  // Cycles: a pair already under comparison further up counts as equal.
  let seen = memo.get(a);
  if (seen && seen.has(b)) return true;
  if (!seen) memo.set(a, (seen = new Set()));
  seen.add(b);
  const result = objectsEqual(a, b, tag, strict, memo);
  seen.delete(b);
  return result;
}

function objectsEqual(a, b, tag, strict, memo) {
  if (a instanceof Date || tag === '[object Date]') {
    if (Date.prototype.getTime.call(a) !== Date.prototype.getTime.call(b)) return false;
  } else if (tag === '[object RegExp]') {
    if (a.source !== b.source || a.flags !== b.flags || a.lastIndex !== b.lastIndex) return false;
  } else if (a instanceof Error) {
    // Not enumerable, yet part of what an error says.
    if (a.message !== b.message || a.name !== b.name) return false;
    for (const key of ['cause', 'errors']) {
      const hasA = Object.prototype.hasOwnProperty.call(a, key);
      if (hasA !== Object.prototype.hasOwnProperty.call(b, key)) return false;
      if (hasA && !equal(a[key], b[key], strict, memo)) return false;
    }
  } else if (ArrayBuffer.isView(a)) {
    if (!viewsEqual(a, b, strict)) return false;
  } else if (tag === '[object ArrayBuffer]' || tag === '[object SharedArrayBuffer]') {
    if (!viewsEqual(new Uint8Array(a), new Uint8Array(b), true)) return false;
  } else {
    const boxA = boxedValue(a);
    const boxB = boxedValue(b);
    if (boxA || boxB) {
      if (!boxA || !boxB || boxA.type !== boxB.type || !Object.is(boxA.value, boxB.value)) return false;
    }
  }

  if (tag === '[object Map]') {
    if (!mapsEqual(a, b, strict, memo)) return false;
  } else if (tag === '[object Set]') {
    if (!setsEqual(a, b, strict, memo)) return false;
  }
  if (Array.isArray(a) && a.length !== b.length) return false;

  const keysA = ownKeys(a, strict);
  const keysB = ownKeys(b, strict);
  if (keysA.length !== keysB.length) return false;
  for (const key of keysA) {
    if (!Object.prototype.propertyIsEnumerable.call(b, key)) return false;
  }
  for (const key of keysA) {
    if (!equal(a[key], b[key], strict, memo)) return false;
  }
  return true;
}

function viewsEqual(a, b, strict) {
  if (a.byteLength !== b.byteLength) return false;
  if (!strict && (a instanceof Float32Array || a instanceof Float64Array)) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  const x = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
  const y = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

// Primitive members are found directly; object members need a deep match among the rest.
function setsEqual(a, b, strict, memo) {
  if (a.size !== b.size) return false;
  const pending = [];
  for (const v of a) {
    if (isObject(v) || (!strict && !b.has(v))) pending.push(v);
    else if (!b.has(v)) return false;
  }
  if (pending.length === 0) return true;
  const candidates = [...b].filter((v) => isObject(v) || !strict);
  for (const v of pending) {
    const i = candidates.findIndex((c) => equal(v, c, strict, memo));
    if (i === -1) return false;
    candidates.splice(i, 1);
  }
  return true;
}

function mapsEqual(a, b, strict, memo) {
  if (a.size !== b.size) return false;
  const pending = [];
  for (const [k, v] of a) {
    if (!isObject(k) && b.has(k)) {
      if (!equal(v, b.get(k), strict, memo)) return false;
    } else if (isObject(k) || !strict) {
      pending.push([k, v]);
    } else {
      return false;
    }
  }
  if (pending.length === 0) return true;
  const candidates = [...b].filter(([k]) => isObject(k) || !strict);
  for (const [k, v] of pending) {
    const i = candidates.findIndex(([ck, cv]) => equal(k, ck, strict, memo) && equal(v, cv, strict, memo));
    if (i === -1) return false;
    candidates.splice(i, 1);
  }
  return true;
}

module.exports = {
  isDeepEqual: (a, b) => equal(a, b, false, new Map()),
  isDeepStrictEqual: (a, b) => equal(a, b, true, new Map()),
};
