// fs.ReadStream, fs.WriteStream and fs.watch: kept apart from fs itself so that
// a script using only fs's functions never loads `stream`.
'use strict';

const { Readable, Writable } = require('stream');
const EventEmitter = require('events');
const { Buffer } = require('buffer');
const { codes } = require('internal/errors');
const fs = require('fs');

const binding = internalBinding('fs');
const pathModule = require('path');

const kDefaultHighWaterMark = 64 * 1024;

function streamOptions(options) {
  if (options === undefined || options === null) return {};
  if (typeof options === 'string') return { encoding: options };
  if (typeof options !== 'object') throw new codes.ERR_INVALID_ARG_TYPE('options', ['string', 'Object'], options);
  return { ...options };
}

function checkPosition(value, name) {
  if (value === undefined) return;
  if (typeof value !== 'number') throw new codes.ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isInteger(value) || value < 0) {
    throw new codes.ERR_OUT_OF_RANGE(name, `>= 0 && <= ${Number.MAX_SAFE_INTEGER}`, value);
  }
}

function pathOf(path) {
  if (typeof path === 'string' || path === undefined || path === null) return path;
  if (path instanceof Uint8Array) return Buffer.from(path).toString();
  return path;
}

// Opens the stream's file unless it was given an fd; 'open' and 'ready' follow.
function openFor(stream, callback) {
  if (stream.fd !== null) return callback();
  fs.open(stream.path, stream.flags, stream.mode, (err, fd) => {
    if (err) return callback(err);
    stream.fd = fd;
    callback();
    stream.emit('open', fd);
    stream.emit('ready');
  });
}

function closeFor(stream, err, callback) {
  if (stream.fd === null || !stream._autoClose) return callback(err);
  const fd = stream.fd;
  stream.fd = null;
  fs.close(fd, (closeErr) => callback(err || closeErr));
}

class ReadStream extends Readable {
  constructor(path, options) {
    options = streamOptions(options);
    super({
      highWaterMark: options.highWaterMark || kDefaultHighWaterMark,
      encoding: options.encoding,
      emitClose: options.emitClose !== false,
      autoDestroy: options.autoClose !== false,
      signal: options.signal,
    });
    checkPosition(options.start, 'start');
    checkPosition(options.end, 'end');
    if (options.start !== undefined && options.end !== undefined && options.start > options.end) {
      throw new codes.ERR_OUT_OF_RANGE('start', `<= "end" (here: ${options.end})`, options.start);
    }
    this.fd = options.fd === undefined || options.fd === null ? null : options.fd;
    this.path = this.fd === null ? pathOf(path) : undefined;
    this.flags = options.flags === undefined ? 'r' : options.flags;
    this.mode = options.mode === undefined ? 0o666 : options.mode;
    this.start = options.start;
    this.end = options.end === undefined ? Infinity : options.end;
    this.pos = this.start;
    this.bytesRead = 0;
    this._autoClose = options.autoClose !== false;
    // A packed file reads from the archive, never from an fd.
    if (this.fd === null && binding.packed) {
      const data = binding.packedRead(pathModule.resolve(String(this.path)));
      if (data !== undefined) {
        const bytes = Buffer.from(data);
        this._packed = bytes.subarray(this.start || 0,
          this.end === Infinity ? bytes.length : this.end + 1);
      }
    }
  }

  get pending() { return this.fd === null && !this._packed; }

  _construct(callback) {
    if (this._packed) {
      callback();
      process.nextTick(() => { this.emit('open', -1); this.emit('ready'); });
      return;
    }
    openFor(this, callback);
  }

  _read(n) {
    if (this._packed) {
      const chunk = this._packed.subarray(0, n);
      this._packed = this._packed.subarray(chunk.length);
      this.bytesRead += chunk.length;
      this.push(chunk.length > 0 ? chunk : null);
      return;
    }
    const left = this.end - (this.pos === undefined ? this.bytesRead : this.pos) + 1;
    n = Math.min(n, left);
    if (n <= 0) {
      this.push(null);
      return;
    }
    const buffer = Buffer.allocUnsafe(n);
    const position = this.pos === undefined ? null : this.pos;
    fs.read(this.fd, buffer, 0, n, position, (err, bytesRead) => {
      if (err) {
        this.destroy(err);
        return;
      }
      if (bytesRead === 0) {
        this.push(null);
        return;
      }
      if (this.pos !== undefined) this.pos += bytesRead;
      this.bytesRead += bytesRead;
      this.push(bytesRead < n ? buffer.subarray(0, bytesRead) : buffer);
    });
  }

  _destroy(err, callback) {
    closeFor(this, err, callback);
  }

  close(callback) {
    if (typeof callback === 'function') this.once('close', callback);
    this.destroy();
  }
}

class WriteStream extends Writable {
  constructor(path, options) {
    options = streamOptions(options);
    super({
      highWaterMark: options.highWaterMark,
      decodeStrings: true,
      defaultEncoding: options.encoding || 'utf8',
      emitClose: options.emitClose !== false,
      autoDestroy: options.autoClose !== false,
      signal: options.signal,
    });
    checkPosition(options.start, 'start');
    this.fd = options.fd === undefined || options.fd === null ? null : options.fd;
    this.path = this.fd === null ? pathOf(path) : undefined;
    this.flags = options.flags === undefined ? 'w' : options.flags;
    this.mode = options.mode === undefined ? 0o666 : options.mode;
    this.start = options.start;
    this.pos = this.start;
    this.bytesWritten = 0;
    this._autoClose = options.autoClose !== false;
    if (options.encoding) this.setDefaultEncoding(options.encoding);
  }

  get pending() { return this.fd === null; }

  _construct(callback) {
    openFor(this, callback);
  }

  _write(chunk, encoding, callback) {
    const position = this.pos === undefined ? null : this.pos;
    const writeRest = (offset) => {
      fs.write(this.fd, chunk, offset, chunk.length - offset,
        position === null ? null : position + offset, (err, written) => {
          if (err) return callback(err);
          this.bytesWritten += written;
          if (offset + written < chunk.length) return writeRest(offset + written);
          if (this.pos !== undefined) this.pos += chunk.length;
          callback();
        });
    };
    writeRest(0);
  }

  _destroy(err, callback) {
    closeFor(this, err, callback);
  }

  close(callback) {
    if (callback) {
      if (this.closed) {
        process.nextTick(callback);
        return;
      }
      this.on('close', callback);
    }
    if (!this._autoClose) this.on('finish', this.destroy);
    this.end();
  }

  destroySoon() { this.end(); }
}

// Watchers that are watching stay reachable until closed, as their handles
// keep them in Node, even when the script keeps no reference.
const activeWatchers = new Set();

// fs.watch: an FSWatcher over libuv's file-system events.
class FSWatcher extends EventEmitter {
  constructor() {
    super();
    this._handle = null;
  }

  close() {
    if (this._handle === null) return;
    binding.unwatch(this._handle);
    this._handle = null;
    activeWatchers.delete(this);
    process.nextTick(() => this.emit('close'));
  }

  ref() {
    if (this._handle !== null) binding.refWatch(this._handle, true);
    return this;
  }

  unref() {
    if (this._handle !== null) binding.refWatch(this._handle, false);
    return this;
  }
}

function watch(filename, options, listener) {
  if (typeof options === 'function') {
    listener = options;
    options = undefined;
  }
  options = streamOptions(options);
  const path = typeof filename === 'string' ? filename : pathOf(filename);
  if (typeof path !== 'string') {
    throw new codes.ERR_INVALID_ARG_TYPE('filename', ['string', 'Buffer', 'URL'], filename);
  }
  const watcher = new FSWatcher();
  const encoding = options.encoding;
  try {
    watcher._handle = binding.watch(path, !!options.recursive, onchange);
  } catch (error) {
    error.filename = path;
    throw error;
  }
  function onchange(error, eventType, name) {
    if (error) {
      watcher.close();
      watcher.emit('error', error);
      return;
    }
    const shown = name === undefined || name === null ? null
      : encoding === 'buffer' ? Buffer.from(name)
        : encoding && encoding !== 'utf8' && encoding !== 'utf-8' ? Buffer.from(name).toString(encoding) : name;
    watcher.emit('change', eventType, shown);
  }
  activeWatchers.add(watcher);
  if (options.persistent === false) watcher.unref();
  if (typeof listener === 'function') watcher.on('change', listener);
  return watcher;
}

module.exports = { ReadStream, WriteStream, FSWatcher, watch };
