// string_decoder: turns a stream of byte chunks into text without splitting a character across
// chunks. Decoding itself is Buffer's; this only holds back an incomplete tail.
'use strict';

const { codes } = require('internal/errors');

const encodings = {
  utf8: 'utf8', 'utf-8': 'utf8', ucs2: 'utf16le', 'ucs-2': 'utf16le', utf16le: 'utf16le',
  'utf-16le': 'utf16le', latin1: 'latin1', binary: 'latin1', base64: 'base64',
  base64url: 'base64url', hex: 'hex', ascii: 'ascii',
};

function normalizeEncoding(enc) {
  if (enc === undefined || enc === null || enc === '') return 'utf8';
  const found = encodings[String(enc).toLowerCase()];
  if (found === undefined) throw new codes.ERR_UNKNOWN_ENCODING(enc);
  return found;
}

function toBuffer(buf) {
  if (Buffer.isBuffer(buf)) return buf;
  if (ArrayBuffer.isView(buf)) return Buffer.from(buf.buffer, buf.byteOffset, buf.byteLength);
  throw new codes.ERR_INVALID_ARG_TYPE('buf', ['Buffer', 'TypedArray', 'DataView'], buf);
}

// Bytes a UTF-8 lead byte announces, or 0 when it cannot start a sequence.
function utf8Length(byte) {
  if (byte >= 0xc2 && byte <= 0xdf) return 2;
  if (byte >= 0xe0 && byte <= 0xef) return 3;
  if (byte >= 0xf0 && byte <= 0xf4) return 4;
  return 0;
}

// Where the complete part of a UTF-8 chunk ends.
function utf8CompleteEnd(bytes) {
  const len = bytes.length;
  for (let back = 1; back <= Math.min(3, len); back++) {
    const byte = bytes[len - back];
    if ((byte & 0xc0) !== 0x80) {
      const need = utf8Length(byte);
      return need > back ? len - back : len;
    }
  }
  return len;
}

class StringDecoder {
  constructor(encoding) {
    this.encoding = normalizeEncoding(encoding);
    Object.defineProperty(this, 'held', { value: Buffer.alloc(0), writable: true });
  }

  write(buf) {
    if (typeof buf === 'string') return buf;
    const bytes = this.held.length > 0 ? Buffer.concat([this.held, toBuffer(buf)]) : toBuffer(buf);
    let end = bytes.length;
    switch (this.encoding) {
      case 'utf8':
        end = utf8CompleteEnd(bytes);
        break;
      case 'utf16le':
        if (end % 2 === 1) {
          end -= 1;
        } else if (end >= 2) {
          // A high surrogate waits for its partner.
          const unit = bytes[end - 2] | (bytes[end - 1] << 8);
          if (unit >= 0xd800 && unit <= 0xdbff) end -= 2;
        }
        break;
      case 'base64':
      case 'base64url':
        end -= end % 3;
        break;
      default:
        break;
    }
    this.held = Buffer.from(bytes.subarray(end));
    return bytes.toString(this.encoding, 0, end);
  }

  end(buf) {
    let text = buf === undefined ? '' : this.write(buf);
    const held = this.held;
    this.held = Buffer.alloc(0);
    if (held.length === 0) return text;
    if (this.encoding === 'utf16le') text += held.toString('utf16le', 0, held.length & ~1);
    else text += held.toString(this.encoding);
    return text;
  }

  text(buf, offset) {
    return this.write(toBuffer(buf).subarray(offset));
  }
}

module.exports = { StringDecoder };
