// TextEncoder and TextDecoder (utf-8, utf-16le, latin1) over the native
// encodings of `buffer`.
'use strict';

const binding = internalBinding('buffer');
const { codes, makeNodeError } = require('internal/errors');

const ERR_ENCODING_NOT_SUPPORTED = codes.ERR_ENCODING_NOT_SUPPORTED ||
  makeNodeError('ERR_ENCODING_NOT_SUPPORTED', RangeError, (label) => `The "${label}" encoding is not supported`);
const ERR_ENCODING_INVALID_ENCODED_DATA = codes.ERR_ENCODING_INVALID_ENCODED_DATA ||
  makeNodeError('ERR_ENCODING_INVALID_ENCODED_DATA', TypeError,
    (encoding) => `The encoded data was not valid for encoding ${encoding}`);
const { ERR_INVALID_ARG_TYPE } = codes;

// The native half's numbering.
const UTF8 = 0, UCS2 = 1, LATIN1 = 2;
const customInspect = Symbol.for('nodejs.util.inspect.custom');

class TextEncoder {
  get encoding() {
    return 'utf-8';
  }

  encode(input = '') {
    const text = `${input}`;
    const length = binding.utf8Length(text);
    const out = new Uint8Array(length);
    binding.write(out, text, 0, length, UTF8);
    return out;
  }

  encodeInto(source, destination) {
    if (!(destination instanceof Uint8Array)) {
      throw new ERR_INVALID_ARG_TYPE('dest', 'Uint8Array', destination);
    }
    const text = `${source}`;
    const written = binding.write(destination, text, 0, destination.length, UTF8);
    // Lone surrogates come back as one U+FFFD each, so lengths in units agree.
    const read = binding.decode(destination, 0, written, UTF8).length;
    return { read, written };
  }

  [customInspect]() {
    return "TextEncoder { encoding: 'utf-8' }";
  }
}
Object.defineProperty(TextEncoder.prototype, Symbol.toStringTag, { value: 'TextEncoder', configurable: true });

const labels = new Map();
for (const label of ['unicode-1-1-utf-8', 'unicode11utf8', 'unicode20utf8', 'utf-8', 'utf8', 'x-unicode20utf8']) {
  labels.set(label, 'utf-8');
}
for (const label of ['csunicode', 'iso-10646-ucs-2', 'ucs-2', 'unicode', 'unicodefeff', 'utf-16', 'utf-16le']) {
  labels.set(label, 'utf-16le');
}
for (const label of ['ansi_x3.4-1968', 'ascii', 'cp1252', 'cp819', 'csisolatin1', 'ibm819', 'iso-8859-1',
  'iso-ir-100', 'iso8859-1', 'iso88591', 'iso_8859-1', 'iso_8859-1:1987', 'l1', 'latin1', 'us-ascii',
  'windows-1252', 'x-cp1252']) {
  labels.set(label, 'windows-1252');
}

// Bytes at the end of `bytes` that start a UTF-8 sequence the next chunk may complete.
function utf8Pending(bytes) {
  const end = bytes.length;
  for (let k = 1; k <= 3 && k <= end; k++) {
    const lead = bytes[end - k];
    if ((lead & 0xc0) === 0x80) continue;
    let need = 1;
    let lower = 0x80, upper = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) need = 2;
    else if (lead >= 0xe0 && lead <= 0xef) need = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) need = 4;
    if (need <= k) return 0;
    if (lead === 0xe0) lower = 0xa0;
    else if (lead === 0xed) upper = 0x9f;
    else if (lead === 0xf0) lower = 0x90;
    else if (lead === 0xf4) upper = 0x8f;
    if (k >= 2 && (bytes[end - k + 1] < lower || bytes[end - k + 1] > upper)) return 0;
    return k;
  }
  return 0;
}

const loneSurrogate = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

function toBytes(input) {
  if (input === undefined) return new Uint8Array(0);
  if (input instanceof ArrayBuffer ||
      (typeof SharedArrayBuffer === 'function' && input instanceof SharedArrayBuffer)) {
    return new Uint8Array(input);
  }
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  // Node's wording for this one names "list" and no received value.
  const error = new TypeError(
    'The "list" argument must be an instance of SharedArrayBuffer, ArrayBuffer or ArrayBufferView.');
  Object.defineProperty(error, 'code', { value: 'ERR_INVALID_ARG_TYPE', enumerable: true, writable: true, configurable: true });
  throw error;
}

function joinBytes(a, b) {
  if (a.length === 0) return b;
  const out = new Uint8Array(a.length + b.length);
  out.set(a, 0);
  out.set(b, a.length);
  return out;
}

class TextDecoder {
  #encoding;
  #fatal;
  #ignoreBOM;
  #pending = new Uint8Array(0);
  #started = false;

  constructor(label = 'utf-8', options = {}) {
    const name = labels.get(`${label}`.trim().toLowerCase());
    if (name === undefined) throw new ERR_ENCODING_NOT_SUPPORTED(label);
    if (options !== null && typeof options !== 'object' && typeof options !== 'function') {
      throw new ERR_INVALID_ARG_TYPE('options', 'object', options);
    }
    this.#encoding = name;
    this.#fatal = Boolean(options && options.fatal);
    this.#ignoreBOM = Boolean(options && options.ignoreBOM);
  }

  get encoding() {
    return this.#encoding;
  }

  get fatal() {
    return this.#fatal;
  }

  get ignoreBOM() {
    return this.#ignoreBOM;
  }

  decode(input = undefined, options = {}) {
    const stream = Boolean(options && options.stream);
    let bytes = joinBytes(this.#pending, toBytes(input));
    let keep = 0;
    if (stream) {
      if (this.#encoding === 'utf-8') {
        keep = utf8Pending(bytes);
      } else if (this.#encoding === 'utf-16le') {
        keep = bytes.length % 2;
        const last = bytes.length - keep - 2;
        if (last >= 0 && (bytes[last + 1] & 0xfc) === 0xd8) keep += 2;
      }
    }
    this.#pending = keep ? bytes.slice(bytes.length - keep) : new Uint8Array(0);
    const end = bytes.length - keep;
    let text;
    if (this.#encoding === 'utf-8') {
      text = binding.decode(bytes, 0, end, UTF8);
      if (this.#fatal && text.includes('\ufffd') && !sameUtf8(text, bytes, end)) {
        this.#reset();
        throw new ERR_ENCODING_INVALID_ENCODED_DATA(this.#encoding);
      }
    } else if (this.#encoding === 'utf-16le') {
      text = binding.decode(bytes, 0, end, UCS2);
      const odd = end % 2 === 1;
      if (this.#fatal && (odd || loneSurrogate.test(text))) {
        loneSurrogate.lastIndex = 0;
        this.#reset();
        throw new ERR_ENCODING_INVALID_ENCODED_DATA(this.#encoding);
      }
      text = text.replace(loneSurrogate, '\ufffd');
      if (odd) text += '\ufffd';
    } else {
      text = binding.decode(bytes, 0, end, LATIN1);
    }
    if (!this.#started && !this.#ignoreBOM && this.#encoding !== 'windows-1252' &&
        text.charCodeAt(0) === 0xfeff) {
      text = text.slice(1);
    }
    this.#started = stream && (this.#started || end > 0);
    if (!stream) this.#reset();
    return text;
  }

  #reset() {
    this.#pending = new Uint8Array(0);
    this.#started = false;
  }

  [customInspect]() {
    return `TextDecoder { encoding: '${this.#encoding}', fatal: ${this.#fatal}, ignoreBOM: ${this.#ignoreBOM} }`;
  }
}
Object.defineProperty(TextDecoder.prototype, Symbol.toStringTag, { value: 'TextDecoder', configurable: true });

// True when the decoded text re-encodes to the same bytes: its U+FFFD were in the input.
function sameUtf8(text, bytes, end) {
  const length = binding.utf8Length(text);
  if (length !== end) return false;
  const again = new Uint8Array(length);
  binding.write(again, text, 0, length, UTF8);
  for (let i = 0; i < end; i++) if (again[i] !== bytes[i]) return false;
  return true;
}

module.exports = { TextEncoder, TextDecoder };
