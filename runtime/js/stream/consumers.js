// stream/consumers: a whole stream (any async iterable of strings and bytes)
// read into one value.
'use strict';

const { ERR_METHOD_NOT_IMPLEMENTED } = require('internal/errors').codes;

async function buffer(stream) {
  const { Buffer } = require('buffer');
  const chunks = [];
  for await (const chunk of stream) chunks.push(typeof chunk === 'string' ? Buffer.from(chunk) : chunk);
  return Buffer.concat(chunks);
}

async function arrayBuffer(stream) {
  const bytes = await buffer(stream);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

async function text(stream) {
  const decoder = new TextDecoder();
  let result = '';
  for await (const chunk of stream) {
    result += typeof chunk === 'string' ? chunk : decoder.decode(chunk, { stream: true });
  }
  return result + decoder.decode();
}

async function json(stream) {
  return JSON.parse(await text(stream));
}

// There is no Blob class yet.
async function blob() {
  throw new ERR_METHOD_NOT_IMPLEMENTED('blob()');
}

module.exports = { arrayBuffer, blob, buffer, text, json };
