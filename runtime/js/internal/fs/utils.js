// fs's argument checks and result shapes, shared by fs and its streams.
'use strict';

const binding = internalBinding('fs');
const { codes, makeNodeError } = require('internal/errors');
const pathModule = require('path');

const {
  O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_TRUNC, O_APPEND, O_SYNC, S_IFMT, S_IFREG, S_IFDIR,
  S_IFCHR, S_IFBLK, S_IFIFO, S_IFLNK, S_IFSOCK, UV_DIRENT_UNKNOWN, UV_DIRENT_FILE, UV_DIRENT_DIR,
  UV_DIRENT_LINK, UV_DIRENT_FIFO, UV_DIRENT_SOCKET, UV_DIRENT_CHAR, UV_DIRENT_BLOCK,
} = binding.constants;

// Loaded on first use, so that `fs` alone does not pull in Buffer or streams.
let BufferClass;
function getBuffer() {
  if (!BufferClass) BufferClass = require('buffer').Buffer;
  return BufferClass;
}

// ---- argument checks ------------------------------------------------------

const kEncodings = new Set(['utf8', 'utf-8', 'ucs2', 'ucs-2', 'utf16le', 'utf-16le', 'latin1',
  'binary', 'base64', 'base64url', 'hex', 'ascii']);

function normalizeEncoding(encoding) {
  if (encoding === undefined || encoding === null || encoding === 'buffer') return encoding;
  const lower = typeof encoding === 'string' ? encoding.toLowerCase() : encoding;
  if (!kEncodings.has(lower)) {
    throw new codes.ERR_INVALID_ARG_VALUE('encoding', encoding, 'is invalid encoding');
  }
  return lower === 'utf-8' ? 'utf8' : lower;
}

const isUtf8 = (encoding) => encoding === 'utf8';

function getOptions(options, defaults) {
  if (options === undefined || options === null || typeof options === 'function') return defaults;
  if (typeof options === 'string') {
    options = { ...defaults, encoding: options };
  } else if (typeof options === 'object') {
    options = { ...defaults, ...options };
  } else {
    throw new codes.ERR_INVALID_ARG_TYPE('options', ['string', 'Object'], options);
  }
  if (options.encoding !== 'buffer') options.encoding = normalizeEncoding(options.encoding);
  return options;
}

function isUint8(value) {
  return value instanceof Uint8Array;
}

// url is loaded only for the scripts that pass URLs.
function fileUrlToPath(url) {
  return require('url').fileURLToPath(url);
}

// A path argument as the UTF-8 string the native half takes.
function getPath(value, name = 'path') {
  let path = value;
  if (typeof path !== 'string') {
    if (isUint8(path)) {
      path = getBuffer().from(path.buffer, path.byteOffset, path.byteLength).toString('utf8');
    } else if (path !== null && typeof path === 'object' && typeof path.href === 'string' &&
               typeof path.protocol === 'string') {
      path = fileUrlToPath(path);
    } else {
      throw new codes.ERR_INVALID_ARG_TYPE(name, ['string', 'Buffer', 'URL'], value);
    }
  }
  if (path.includes('\u0000')) {
    throw new codes.ERR_INVALID_ARG_VALUE(name, value,
      'must be a string, Uint8Array, or URL without null bytes');
  }
  return path;
}

// A number that is a file descriptor rather than a path, as Node tells them apart.
const isFd = (value) => typeof value === 'number' && (value | 0) === value && value >= 0;

function getFd(fd) {
  if (typeof fd !== 'number') throw new codes.ERR_INVALID_ARG_TYPE('fd', 'number', fd);
  if (!Number.isInteger(fd)) throw new codes.ERR_OUT_OF_RANGE('fd', 'an integer', fd);
  if (fd < 0 || fd > 2147483647) throw new codes.ERR_OUT_OF_RANGE('fd', '>= 0 && <= 2147483647', fd);
  return fd;
}

const kFlags = {
  r: O_RDONLY, rs: O_RDONLY | O_SYNC, sr: O_RDONLY | O_SYNC,
  'r+': O_RDWR, 'rs+': O_RDWR | O_SYNC, 'sr+': O_RDWR | O_SYNC,
  w: O_TRUNC | O_CREAT | O_WRONLY, wx: O_TRUNC | O_CREAT | O_WRONLY | O_EXCL,
  xw: O_TRUNC | O_CREAT | O_WRONLY | O_EXCL,
  'w+': O_TRUNC | O_CREAT | O_RDWR, 'wx+': O_TRUNC | O_CREAT | O_RDWR | O_EXCL,
  'xw+': O_TRUNC | O_CREAT | O_RDWR | O_EXCL,
  a: O_APPEND | O_CREAT | O_WRONLY, ax: O_APPEND | O_CREAT | O_WRONLY | O_EXCL,
  xa: O_APPEND | O_CREAT | O_WRONLY | O_EXCL, as: O_APPEND | O_CREAT | O_WRONLY | O_SYNC,
  sa: O_APPEND | O_CREAT | O_WRONLY | O_SYNC,
  'a+': O_APPEND | O_CREAT | O_RDWR, 'ax+': O_APPEND | O_CREAT | O_RDWR | O_EXCL,
  'xa+': O_APPEND | O_CREAT | O_RDWR | O_EXCL, 'as+': O_APPEND | O_CREAT | O_RDWR | O_SYNC,
  'sa+': O_APPEND | O_CREAT | O_RDWR | O_SYNC,
};

function stringToFlags(flags, name = 'flags') {
  if (typeof flags === 'number') return flags;
  if (flags === undefined || flags === null) return O_RDONLY;
  if (typeof flags === 'string' && Object.prototype.hasOwnProperty.call(kFlags, flags)) {
    return kFlags[flags];
  }
  throw new codes.ERR_INVALID_ARG_VALUE(name, flags);
}

function parseMode(value, name, def) {
  if (value === undefined || value === null) return def;
  if (typeof value === 'string') {
    if (!/^[0-7]+$/.test(value)) {
      throw new codes.ERR_INVALID_ARG_VALUE(name, value,
        'must be a 32-bit unsigned integer or an octal string');
    }
    value = parseInt(value, 8);
  }
  if (typeof value !== 'number') throw new codes.ERR_INVALID_ARG_TYPE(name, 'number', value);
  if (!Number.isInteger(value)) throw new codes.ERR_OUT_OF_RANGE(name, 'an integer', value);
  if (value < 0 || value > 4294967295) {
    throw new codes.ERR_OUT_OF_RANGE(name, '>= 0 && <= 4294967295', value);
  }
  return value & 0o7777777;
}

function checkCallback(cb) {
  if (typeof cb !== 'function') throw new codes.ERR_INVALID_ARG_TYPE('cb', 'function', cb);
  return cb;
}

function makeError(code, Base, message) {
  const Make = codes[code] || makeNodeError(code, Base, message);
  return new Make();
}

// Seconds, as libuv takes times: numbers are seconds, Dates and numeric strings too.
function toUnixTime(time, name) {
  if (typeof time === 'number') return time;
  if (typeof time === 'string' && +time === +time) return +time;
  if (time instanceof Date) return time.getTime() / 1000;
  throw new codes.ERR_INVALID_ARG_TYPE(name, ['number', 'string', 'Date'], time);
}

// ---- result shapes --------------------------------------------------------

const dateFromMs = (ms) => new Date(Math.round(ms));

// Node's BigIntStats share the methods: the mode may be a bigint.
const modeType = (stats) => Number(stats.mode) & S_IFMT;

class StatsBase {
  isDirectory() { return modeType(this) === S_IFDIR; }
  isFile() { return modeType(this) === S_IFREG; }
  isBlockDevice() { return modeType(this) === S_IFBLK; }
  isCharacterDevice() { return modeType(this) === S_IFCHR; }
  isSymbolicLink() { return modeType(this) === S_IFLNK; }
  isFIFO() { return modeType(this) === S_IFIFO; }
  isSocket() { return modeType(this) === S_IFSOCK; }
}

class Stats extends StatsBase {
  constructor(dev, mode, nlink, uid, gid, rdev, blksize, ino, size, blocks,
              atimeMs, mtimeMs, ctimeMs, birthtimeMs) {
    super();
    this.dev = dev;
    this.mode = mode;
    this.nlink = nlink;
    this.uid = uid;
    this.gid = gid;
    this.rdev = rdev;
    this.blksize = blksize;
    this.ino = ino;
    this.size = size;
    this.blocks = blocks;
    this.atimeMs = atimeMs;
    this.mtimeMs = mtimeMs;
    this.ctimeMs = ctimeMs;
    this.birthtimeMs = birthtimeMs;
    this.atime = dateFromMs(atimeMs);
    this.mtime = dateFromMs(mtimeMs);
    this.ctime = dateFromMs(ctimeMs);
    this.birthtime = dateFromMs(birthtimeMs);
  }
}

function makeStats(a) {
  return new Stats(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
    a[10], a[11], a[12], a[13]);
}

// The nanosecond fields come from the millisecond doubles, so they are exact
// only to about a microsecond.
class BigIntStats extends StatsBase {
  constructor(a) {
    super();
    const names = ['dev', 'mode', 'nlink', 'uid', 'gid', 'rdev', 'blksize', 'ino', 'size', 'blocks'];
    names.forEach((name, i) => { this[name] = BigInt(a[i]); });
    const times = ['atime', 'mtime', 'ctime', 'birthtime'];
    times.forEach((name, i) => { this[`${name}Ms`] = BigInt(Math.floor(a[10 + i])); });
    times.forEach((name, i) => {
      const ms = a[10 + i];
      const whole = Math.floor(ms);
      this[`${name}Ns`] = BigInt(whole) * 1000000n + BigInt(Math.round((ms - whole) * 1e6));
    });
    times.forEach((name, i) => { this[name] = dateFromMs(a[10 + i]); });
  }
}

const bigintStats = (a) => new BigIntStats(a);

const kType = Symbol('type');

class Dirent {
  constructor(name, type, path) {
    this.name = name;
    this.parentPath = path;
    this.path = path;
    this[kType] = type;
  }
  isDirectory() { return this[kType] === UV_DIRENT_DIR; }
  isFile() { return this[kType] === UV_DIRENT_FILE; }
  isBlockDevice() { return this[kType] === UV_DIRENT_BLOCK; }
  isCharacterDevice() { return this[kType] === UV_DIRENT_CHAR; }
  isSymbolicLink() { return this[kType] === UV_DIRENT_LINK; }
  isFIFO() { return this[kType] === UV_DIRENT_FIFO; }
  isSocket() { return this[kType] === UV_DIRENT_SOCKET; }
}

function direntTypeOfMode(mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return UV_DIRENT_FILE;
    case S_IFDIR: return UV_DIRENT_DIR;
    case S_IFLNK: return UV_DIRENT_LINK;
    case S_IFIFO: return UV_DIRENT_FIFO;
    case S_IFSOCK: return UV_DIRENT_SOCKET;
    case S_IFCHR: return UV_DIRENT_CHAR;
    case S_IFBLK: return UV_DIRENT_BLOCK;
    default: return UV_DIRENT_UNKNOWN;
  }
}

// Names (and types) as the native half lists them, in the encoding asked for;
// `lstatMode(path)` gives the mode of an entry whose type the listing left open.
function makeEntries(path, listed, options, lstatMode) {
  const names = options.withFileTypes ? listed[0] : listed;
  const encode = (name) => (options.encoding === 'buffer' ? getBuffer().from(name)
    : options.encoding && !isUtf8(options.encoding)
      ? getBuffer().from(name).toString(options.encoding) : name);
  if (!options.withFileTypes) return names.map(encode);
  const types = listed[1];
  return names.map((name, i) => {
    let type = types[i];
    // Some file systems do not say; ask as Node does.
    if (type === UV_DIRENT_UNKNOWN) {
      try { type = direntTypeOfMode(lstatMode(pathModule.join(path, name))); } catch {}
    }
    return new Dirent(encode(name), type, path);
  });
}

function encodeResult(text, encoding) {
  if (encoding === 'buffer') return getBuffer().from(text);
  if (encoding && !isUtf8(encoding)) return getBuffer().from(text).toString(encoding);
  return text;
}

function bytesOf(arrayBuffer, encoding) {
  const buffer = getBuffer().from(arrayBuffer);
  return encoding && encoding !== 'buffer' ? buffer.toString(encoding) : buffer;
}

module.exports = {
  getBuffer, normalizeEncoding, isUtf8, getOptions, getPath, isFd, getFd, stringToFlags, parseMode,
  checkCallback, toUnixTime, Stats, makeStats, bigintStats, Dirent, makeEntries, encodeResult,
  bytesOf,
};
