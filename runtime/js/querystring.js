// querystring: Node's legacy URL query parsing and formatting.
'use strict';

const { codes } = require('internal/errors');

function hexValue(c) {
  const code = c.charCodeAt(0);
  if (code >= 48 && code <= 57) return code - 48;
  if (code >= 65 && code <= 70) return code - 55;
  if (code >= 97 && code <= 102) return code - 87;
  return -1;
}

// Percent-decodes to bytes; malformed escapes stay as they are.
function unescapeBuffer(s, decodeSpaces) {
  s = String(s);
  const out = [];
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (c === '+' && decodeSpaces) {
      out.push(0x20);
    } else if (c === '%' && i + 2 < s.length && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out.push(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      // Other characters keep their UTF-8 bytes; a surrogate pair goes as one.
      const width = isHighSurrogateAt(s, i) ? 2 : 1;
      out.push(...Buffer.from(s.slice(i, i + width)));
      i += width - 1;
    }
  }
  return Buffer.from(out);
}

function isHighSurrogateAt(s, i) {
  const code = s.charCodeAt(i);
  return code >= 0xd800 && code <= 0xdbff && i + 1 < s.length;
}

function unescape(s, decodeSpaces) {
  try {
    return decodeURIComponent(s);
  } catch {
    return unescapeBuffer(s, decodeSpaces).toString();
  }
}

function escape(str) {
  if (typeof str !== 'string') {
    if (typeof str === 'object') str = String(str);
    else str += '';
  }
  try {
    return encodeURIComponent(str);
  } catch {
    throw new codes.ERR_INVALID_URI();
  }
}

function stringifyPrimitive(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return `${v}`;
  if (typeof v === 'bigint') return `${v}`;
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  return '';
}

function stringify(obj, sep, eq, options) {
  sep = sep || '&';
  eq = eq || '=';
  const encode = options && typeof options.encodeURIComponent === 'function'
    ? options.encodeURIComponent : module.exports.escape;
  if (obj === null || typeof obj !== 'object') return '';
  const fields = [];
  for (const key of Object.keys(obj)) {
    const value = obj[key];
    const prefix = `${encode(stringifyPrimitive(key))}${eq}`;
    if (Array.isArray(value)) {
      for (const item of value) fields.push(`${prefix}${encode(stringifyPrimitive(item))}`);
    } else {
      fields.push(`${prefix}${encode(stringifyPrimitive(value))}`);
    }
  }
  return fields.join(sep);
}

function parse(qs, sep, eq, options) {
  const result = Object.create(null);
  if (typeof qs !== 'string' || qs.length === 0) return result;
  sep = sep ? String(sep) : '&';
  eq = eq ? String(eq) : '=';
  let maxKeys = 1000;
  if (options && typeof options.maxKeys === 'number') maxKeys = options.maxKeys;
  const decode = options && typeof options.decodeURIComponent === 'function'
    ? options.decodeURIComponent : module.exports.unescape;
  const decodePart = (text) => {
    text = text.replace(/\+/g, ' ');
    if (!text.includes('%')) return text;
    try {
      return decode(text);
    } catch {
      return unescape(text, true);
    }
  };
  let pairs = qs.split(sep);
  if (maxKeys > 0) pairs = pairs.slice(0, maxKeys);
  for (const pair of pairs) {
    if (pair.length === 0) continue;
    const at = pair.indexOf(eq);
    const key = decodePart(at >= 0 ? pair.slice(0, at) : pair);
    const value = decodePart(at >= 0 ? pair.slice(at + eq.length) : '');
    const existing = result[key];
    if (existing === undefined) result[key] = value;
    else if (Array.isArray(existing)) existing.push(value);
    else result[key] = [existing, value];
  }
  return result;
}

module.exports = {
  unescapeBuffer,
  unescape,
  escape,
  stringify,
  encode: stringify,
  parse,
  decode: parse,
};
