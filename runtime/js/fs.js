// fs: Node's synchronous, callback and promise API over the native system
// calls of internalBinding('fs'). Argument checks and result shapes live here;
// the native half only converts and calls libuv. A native function given a
// callback as its last argument runs on the thread pool and calls back with
// (error, result); without one it runs at once and throws.
'use strict';

const binding = internalBinding('fs');
const { codes, makeNodeError, validateFunction, validateBoolean } = require('internal/errors');
const pathModule = require('path');

const constants = Object.freeze(binding.constants);
const {
  O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_TRUNC, O_APPEND, O_SYNC,
  S_IFMT, S_IFREG, S_IFDIR, S_IFCHR, S_IFBLK, S_IFIFO, S_IFLNK, S_IFSOCK, F_OK,
  UV_DIRENT_UNKNOWN, UV_DIRENT_FILE, UV_DIRENT_DIR, UV_DIRENT_LINK, UV_DIRENT_FIFO,
  UV_DIRENT_SOCKET, UV_DIRENT_CHAR, UV_DIRENT_BLOCK,
} = constants;
const isWindows = process.platform === 'win32';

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

// Names (and types) as the native half lists them, in the encoding asked for.
function makeEntries(path, listed, options) {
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
      try { type = direntTypeOfMode(statArray(pathModule.join(path, name), binding.lstat)[1]); } catch {}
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

// ---- packed files ---------------------------------------------------------
// In a packed executable, reading calls on files inside the app's folder see
// the packed copy first; the native half knows where that folder is.

const packed = binding.packed === true;

function packedData(path) {
  return packed ? binding.packedRead(pathModule.resolve(path)) : undefined;
}

function packedStats(path) {
  return packed ? binding.packedStat(pathModule.resolve(path)) : undefined;
}

// A folder's listing with the packed entries below it merged in: a packed
// entry shadows a real one of the same name, and a folder only in the archive
// lists its packed entries. `listed` is null when the real folder failed to list.
function withPackedEntries(path, withFileTypes, listed) {
  const p = packed ? binding.packedDir(pathModule.resolve(path)) : undefined;
  if (p === undefined) return listed;
  const types = new Map();
  if (listed !== null) {
    const names = withFileTypes ? listed[0] : listed;
    names.forEach((name, i) => types.set(name, withFileTypes ? listed[1][i] : 0));
  }
  p[0].forEach((name, i) => types.set(name, p[1][i]));
  // The order the native listing gives: by name.
  const names = [...types.keys()].sort();
  return withFileTypes ? [names, names.map((name) => types.get(name))] : names;
}

function readdirListed(path, withFileTypes) {
  let listed;
  try {
    listed = binding.readdir(path, withFileTypes);
  } catch (error) {
    listed = withPackedEntries(path, withFileTypes, null);
    if (listed === null) throw error;
    return listed;
  }
  return withPackedEntries(path, withFileTypes, listed);
}

// ---- synchronous API ------------------------------------------------------

// The stats array of a packed file, or what stat or lstat (`native`) says of the path.
function statArray(path, native = binding.stat) {
  const p = packedStats(path);
  return p !== undefined ? p : native(path);
}

// statSync or lstatSync, by `native`.
function statNow(native, path, options) {
  path = getPath(path);
  try {
    const a = statArray(path, native);
    return options.bigint ? bigintStats(a) : makeStats(a);
  } catch (error) {
    if (options.throwIfNoEntry === false && error.code === 'ENOENT') return undefined;
    throw error;
  }
}

function statSync(path, options = { bigint: false, throwIfNoEntry: true }) {
  return statNow(binding.stat, path, options);
}

function lstatSync(path, options = { bigint: false, throwIfNoEntry: true }) {
  return statNow(binding.lstat, path, options);
}

function fstatSync(fd, options = { bigint: false }) {
  const a = binding.fstat(getFd(fd));
  return options.bigint ? bigintStats(a) : makeStats(a);
}

function existsSync(path) {
  try {
    path = getPath(path);
  } catch {
    return false;
  }
  if (packedStats(path) !== undefined) return true;
  try {
    binding.access(path, F_OK);
    return true;
  } catch {
    return false;
  }
}

function accessSync(path, mode) {
  path = getPath(path);
  mode = mode === undefined ? F_OK : parseMode(mode, 'mode', F_OK);
  if (packedStats(path) !== undefined && (mode & constants.W_OK) === 0) return;
  binding.access(path, mode);
}

function openSync(path, flags, mode) {
  return binding.open(getPath(path), stringToFlags(flags), parseMode(mode, 'mode', 0o666));
}

function closeSync(fd) {
  binding.close(getFd(fd));
}

// (buffer, offset, length, position) or (buffer, { offset, length, position }).
function readArgs(buffer, offsetOrOptions, length, position) {
  if (!ArrayBuffer.isView(buffer)) {
    throw new codes.ERR_INVALID_ARG_TYPE('buffer', ['Buffer', 'TypedArray', 'DataView'], buffer);
  }
  let offset = offsetOrOptions;
  if (offset !== null && typeof offset === 'object') {
    ({ offset = 0, length = buffer.byteLength - offset, position = null } = offset);
  }
  if (offset === undefined || offset === null) offset = 0;
  if (length === undefined) length = buffer.byteLength - offset;
  if (typeof offset !== 'number' || !Number.isInteger(offset)) {
    throw new codes.ERR_INVALID_ARG_TYPE('offset', 'number', offset);
  }
  if (offset < 0 || offset > buffer.byteLength) {
    throw new codes.ERR_OUT_OF_RANGE('offset', `>= 0 && <= ${buffer.byteLength}`, offset);
  }
  if (typeof length !== 'number' || !Number.isInteger(length)) {
    throw new codes.ERR_INVALID_ARG_TYPE('length', 'number', length);
  }
  if (length < 0 || offset + length > buffer.byteLength) {
    throw new codes.ERR_OUT_OF_RANGE('length', `>= 0 && <= ${buffer.byteLength - offset}`, length);
  }
  if (position === undefined || position === null) position = -1;
  else if (typeof position === 'bigint') position = Number(position);
  else if (typeof position !== 'number' || !Number.isInteger(position)) {
    throw new codes.ERR_INVALID_ARG_TYPE('position', ['integer', 'bigint'], position);
  }
  return [offset, length, position];
}

function readSync(fd, buffer, offsetOrOptions, length, position) {
  fd = getFd(fd);
  const [o, l, p] = readArgs(buffer, offsetOrOptions, length, position);
  if (l === 0) return 0;
  return binding.read(fd, byteView(buffer), o, l, p);
}

// The bytes to write: a view as it is, a string in its encoding.
function dataArg(data, encoding, name = 'data') {
  if (typeof data === 'string') {
    return isUtf8(encoding || 'utf8') ? data : getBuffer().from(data, encoding);
  }
  if (ArrayBuffer.isView(data)) return data;
  throw new codes.ERR_INVALID_ARG_TYPE(name, ['string', 'Buffer', 'TypedArray', 'DataView'], data);
}

// The native half reads and writes typed arrays by byte range: another view
// goes as a Uint8Array over its bytes.
function byteView(view) {
  return view instanceof Uint8Array ? view : new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
}

// The native half writes strings as UTF-8 and views by byte range.
function writeNative(fd, data, offset, length, position, cb) {
  if (typeof data === 'string') return binding.write(fd, data, 0, 0, position, cb);
  return binding.write(fd, byteView(data), offset, length, position, cb);
}

// (fd, buffer, offset, length, position) or (fd, string, position, encoding).
function writeArgs(buffer, a, b, c) {
  if (typeof buffer === 'string') {
    const position = a === undefined || a === null ? -1 : a;
    return [dataArg(buffer, normalizeEncoding(b)), 0, 0, position];
  }
  if (!ArrayBuffer.isView(buffer)) {
    throw new codes.ERR_INVALID_ARG_TYPE('buffer', ['string', 'Buffer', 'TypedArray', 'DataView'], buffer);
  }
  const [offset, length, position] = readArgs(buffer, a, b, c);
  return [buffer, offset, length, position];
}

function writeSync(fd, buffer, a, b, c) {
  fd = getFd(fd);
  const [data, offset, length, position] = writeArgs(buffer, a, b, c);
  if (typeof data !== 'string') return writeNative(fd, data, offset, data.byteLength === 0 ? 0 : length, position);
  return writeNative(fd, data, 0, 0, position);
}

function readFileSync(path, options) {
  options = getOptions(options, { flag: 'r' });
  const encoding = options.encoding;
  const flags = stringToFlags(options.flag);
  if (isFd(path)) {
    const result = binding.readFile(getFd(path), flags, isUtf8(encoding));
    return isUtf8(encoding) ? result : bytesOf(result, encoding);
  }
  path = getPath(path);
  const data = packedData(path);
  if (data !== undefined) return bytesOf(data, encoding);
  const result = binding.readFile(path, flags, isUtf8(encoding));
  return isUtf8(encoding) ? result : bytesOf(result, encoding);
}

function writeAll(fd, data, position) {
  if (typeof data === 'string') {
    writeNative(fd, data, 0, 0, position);
    return;
  }
  let offset = 0;
  const length = data.byteLength;
  while (offset < length) {
    const written = writeNative(fd, data, offset, length - offset, position);
    offset += written;
    if (position >= 0) position += written;
  }
}

function writeFileSync(path, data, options) {
  options = getOptions(options, { encoding: 'utf8', mode: 0o666, flag: 'w' });
  data = dataArg(data, options.encoding);
  const flags = stringToFlags(options.flag);
  if (isFd(path)) {
    writeAll(getFd(path), data, -1);
    return;
  }
  const fd = binding.open(getPath(path), flags, parseMode(options.mode, 'mode', 0o666));
  try {
    writeAll(fd, data, -1);
  } finally {
    binding.close(fd);
  }
}

function appendFileSync(path, data, options) {
  options = getOptions(options, { encoding: 'utf8', mode: 0o666, flag: 'a' });
  if (!options.flag || isFd(path)) options = { ...options, flag: 'a' };
  writeFileSync(path, data, options);
}

function readdirSync(path, options) {
  options = getOptions(options, { encoding: 'utf8', withFileTypes: false, recursive: false });
  path = getPath(path);
  if (options.recursive) return readdirRecursiveSync(path, options);
  return makeEntries(path, readdirListed(path, !!options.withFileTypes), options);
}

function readdirRecursiveSync(root, options) {
  const out = [];
  const walk = (dir, rel) => {
    const listed = readdirListed(dir, true);
    listed[0].forEach((name, i) => {
      const relName = rel ? pathModule.join(rel, name) : name;
      if (options.withFileTypes) {
        out.push(...makeEntries(dir, [[name], [listed[1][i]]], options));
      } else {
        out.push(encodeResult(relName, options.encoding));
      }
      if (listed[1][i] === UV_DIRENT_DIR) walk(pathModule.join(dir, name), relName);
    });
  };
  walk(root, '');
  return out;
}

function isDirectorySync(path) {
  try {
    return (binding.stat(path)[1] & S_IFMT) === S_IFDIR;
  } catch {
    return false;
  }
}

// mkdir -p: the first folder it made, or undefined when all were there.
function mkdirpSync(path, mode) {
  try {
    binding.mkdir(path, mode);
    return path;
  } catch (error) {
    if (error.code === 'EEXIST') {
      if (isDirectorySync(path)) return undefined;
      throw error;
    }
    if (error.code !== 'ENOENT') throw error;
    const parent = pathModule.dirname(path);
    if (parent === path) throw error;
    let first;
    try {
      first = mkdirpSync(parent, mode);
    } catch (inner) {
      if (inner.code === 'EEXIST' || inner.code === 'ENOTDIR') {
        throw systemError('ENOTDIR', 'mkdir', path);
      }
      throw inner;
    }
    try {
      binding.mkdir(path, mode);
    } catch (again) {
      if (again.code !== 'EEXIST' || !isDirectorySync(path)) throw again;
    }
    return first === undefined ? path : first;
  }
}

// libuv's error numbers, which Node shows as errno: negative errno values on
// POSIX systems, libuv's own on Windows.
const kErrorTexts = {
  ENOTDIR: [-20, -4052, 'not a directory'],
};

// Errors this file raises itself, shaped like the native ones.
function systemError(code, syscall, path) {
  const [posixErrno, windowsErrno, text] = kErrorTexts[code];
  const error = new Error(`${code}: ${text}, ${syscall} '${path}'`);
  error.errno = isWindows ? windowsErrno : posixErrno;
  error.code = code;
  error.syscall = syscall;
  error.path = path;
  return error;
}

// mkdir's options, a mode alone or { recursive, mode }: [mode, recursive].
function mkdirOptions(options) {
  if (typeof options === 'number' || typeof options === 'string') return [parseMode(options, 'mode', 0o777), false];
  if (!options) return [0o777, false];
  if (options.recursive !== undefined) validateBoolean(options.recursive, 'options.recursive');
  const recursive = !!options.recursive;
  return [parseMode(options.mode, 'mode', 0o777), recursive];
}

function mkdirSync(path, options) {
  const [mode, recursive] = mkdirOptions(options);
  path = getPath(path);
  if (recursive) return mkdirpSync(path, mode);
  binding.mkdir(path, mode);
  return undefined;
}

function mkdtempSync(prefix, options) {
  options = getOptions(options, { encoding: 'utf8' });
  return encodeResult(binding.mkdtemp(getPath(prefix, 'prefix')), options.encoding);
}

function rmdirSync(path, options) {
  path = getPath(path);
  if (options && options.recursive) {
    binding.lstat(path);
    removeTreeSync(path);
    return;
  }
  binding.rmdir(path);
}

function removeTreeSync(path) {
  const mode = binding.lstat(path)[1];
  if ((mode & S_IFMT) !== S_IFDIR) {
    binding.unlink(path);
    return;
  }
  for (const name of binding.readdir(path, false)) removeTreeSync(pathModule.join(path, name));
  binding.rmdir(path);
}

function rmError(path) {
  const E = codes.ERR_FS_EISDIR || makeNodeError('ERR_FS_EISDIR', Error,
    (p) => `Path is a directory: rm returned EISDIR (is a directory) ${p}`);
  const error = new E(path);
  Object.defineProperty(error, 'name', { value: 'SystemError', configurable: true, writable: true });
  error.info = { code: 'EISDIR', message: 'is a directory', path, syscall: 'rm', errno: 21 };
  error.errno = 21;
  error.syscall = 'rm';
  error.path = path;
  return error;
}

function rmSync(path, options) {
  path = getPath(path);
  const recursive = !!(options && options.recursive);
  const force = !!(options && options.force);
  let mode;
  try {
    mode = binding.lstat(path)[1];
  } catch (error) {
    if (force && error.code === 'ENOENT') return;
    throw error;
  }
  if ((mode & S_IFMT) === S_IFDIR && !recursive) throw rmError(path);
  removeTreeSync(path);
}

function unlinkSync(path) { binding.unlink(getPath(path)); }

function renameSync(from, to) { binding.rename(getPath(from, 'oldPath'), getPath(to, 'newPath')); }

function copyFileSync(src, dest, mode) {
  binding.copyFile(getPath(src, 'src'), getPath(dest, 'dest'), parseMode(mode, 'mode', 0));
}

// Node's realpath walks the path with lstat; where libuv's fails, the lstat
// that fails first names the error as Node's does.
function realpathError(path, error) {
  if (error.code !== 'ENOENT' && error.code !== 'ENOTDIR') return error;
  const absolute = pathModule.resolve(path);
  const root = pathModule.parse(absolute).root;
  const parts = absolute.slice(root.length).split(pathModule.sep).filter(Boolean);
  let current = root;
  for (const part of parts) {
    current = pathModule.join(current, part);
    try {
      binding.lstat(current);
    } catch (lstatError) {
      return lstatError;
    }
  }
  return error;
}

function realpathSync(path, options) {
  options = getOptions(options, { encoding: 'utf8' });
  path = getPath(path);
  if (packedStats(path) !== undefined) return encodeResult(pathModule.resolve(path), options.encoding);
  try {
    return encodeResult(binding.realpath(path), options.encoding);
  } catch (error) {
    throw realpathError(path, error);
  }
}

realpathSync.native = function realpathNativeSync(path, options) {
  options = getOptions(options, { encoding: 'utf8' });
  return encodeResult(binding.realpath(getPath(path)), options.encoding);
};

function readlinkSync(path, options) {
  options = getOptions(options, { encoding: 'utf8' });
  return encodeResult(binding.readlink(getPath(path)), options.encoding);
}

const symlinkFlags = (type) => (type === 'dir' ? constants.UV_FS_SYMLINK_DIR
  : type === 'junction' ? constants.UV_FS_SYMLINK_JUNCTION : 0);

function symlinkSync(target, path, type) {
  binding.symlink(getPath(target, 'target'), getPath(path), symlinkFlags(type));
}

function chmodSync(path, mode) { binding.chmod(getPath(path), parseMode(mode, 'mode')); }

function fchmodSync(fd, mode) { binding.fchmod(getFd(fd), parseMode(mode, 'mode')); }

function utimesSync(path, atime, mtime) {
  binding.utimes(getPath(path), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime'));
}

function lutimesSync(path, atime, mtime) {
  binding.lutimes(getPath(path), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime'));
}

function futimesSync(fd, atime, mtime) {
  binding.futimes(getFd(fd), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime'));
}

function fsyncSync(fd) { binding.fsync(getFd(fd)); }

function ftruncateSync(fd, len = 0) { binding.ftruncate(getFd(fd), len); }

function truncateSync(path, len = 0) {
  if (typeof path === 'number') return ftruncateSync(path, len);
  const fd = openSync(path, 'r+');
  try {
    ftruncateSync(fd, len);
  } finally {
    closeSync(fd);
  }
}

// ---- callback API ---------------------------------------------------------
// Each callback form runs its synchronous twin's checks at once (throwing as
// Node does), then does the work off the main thread.

// Calls back on a later turn of the loop, never within the caller's frame.
function later(cb, ...args) {
  process.nextTick(cb, ...args);
}

function lastCallback(args) {
  return checkCallback(args[args.length - 1]);
}

// stat or lstat (`native`) with a callback; a packed file answers on a later tick.
function statLater(native, path, options, cb) {
  if (typeof options === 'function') { cb = options; options = {}; }
  checkCallback(cb);
  path = getPath(path);
  const make = options && options.bigint ? bigintStats : makeStats;
  const p = packedStats(path);
  if (p !== undefined) return later(cb, null, make(p));
  native(path, (err, a) => (err ? cb(err) : cb(null, make(a))));
}

function stat(path, options, cb) {
  return statLater(binding.stat, path, options, cb);
}

function lstat(path, options, cb) {
  return statLater(binding.lstat, path, options, cb);
}

function fstat(fd, options, cb) {
  if (typeof options === 'function') { cb = options; options = {}; }
  checkCallback(cb);
  const make = options && options.bigint ? bigintStats : makeStats;
  binding.fstat(getFd(fd), (err, a) => (err ? cb(err) : cb(null, make(a))));
}

function exists(path, cb) {
  validateFunction(cb, 'cb');
  let p;
  try {
    p = getPath(path);
  } catch {
    return later(cb, false);
  }
  if (packedStats(p) !== undefined) return later(cb, true);
  binding.access(p, F_OK, (err) => cb(!err));
}

function access(path, mode, cb) {
  if (typeof mode === 'function') { cb = mode; mode = F_OK; }
  checkCallback(cb);
  path = getPath(path);
  mode = parseMode(mode, 'mode', F_OK);
  if (packedStats(path) !== undefined && (mode & constants.W_OK) === 0) return later(cb, null);
  binding.access(path, mode, (err) => cb(err || null));
}

function open(path, flags, mode, cb) {
  if (typeof flags === 'function') { cb = flags; flags = undefined; mode = undefined; }
  else if (typeof mode === 'function') { cb = mode; mode = undefined; }
  checkCallback(cb);
  binding.open(getPath(path), stringToFlags(flags), parseMode(mode, 'mode', 0o666), cb);
}

function close(fd, cb = () => {}) {
  checkCallback(cb);
  binding.close(getFd(fd), (err) => cb(err || null));
}

function read(fd, buffer, offset, length, position, cb) {
  fd = getFd(fd);
  let args;
  if (typeof buffer === 'function') {
    // read(fd, cb): a fresh 16 KiB buffer.
    cb = buffer;
    buffer = getBuffer().alloc(16384);
    args = [0, buffer.byteLength, -1];
  } else if (buffer !== null && typeof buffer === 'object' && !ArrayBuffer.isView(buffer)) {
    // read(fd, { buffer, offset, length, position }, cb)
    cb = offset;
    const options = buffer;
    buffer = options.buffer === undefined ? getBuffer().alloc(16384) : options.buffer;
    args = readArgs(buffer, options);
  } else if (typeof offset === 'function') {
    cb = offset;
    args = readArgs(buffer, 0, undefined, null);
  } else if (offset !== null && typeof offset === 'object' && !ArrayBuffer.isView(offset)) {
    cb = length;
    args = readArgs(buffer, offset);
  } else {
    cb = [length, position, cb].find((v) => typeof v === 'function');
    if (typeof length === 'function') { length = undefined; position = undefined; }
    if (typeof position === 'function') position = undefined;
    args = readArgs(buffer, offset, length, position);
  }
  checkCallback(cb);
  if (args[1] === 0) return later(cb, null, 0, buffer);
  binding.read(fd, byteView(buffer), args[0], args[1], args[2], (err, n) => (err ? cb(err) : cb(null, n, buffer)));
}

function write(fd, buffer, a, b, c, cb) {
  fd = getFd(fd);
  const rest = [a, b, c, cb];
  const index = rest.findIndex((v) => typeof v === 'function');
  cb = checkCallback(rest[index]);
  const given = rest.slice(0, index);
  const [data, offset, length, position] = writeArgs(buffer, ...given);
  writeNative(fd, data, offset, length, position,
    (err, n) => (err ? cb(err) : cb(null, n, buffer)));
}

function readFile(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { flag: 'r' });
  const encoding = options.encoding;
  const flags = stringToFlags(options.flag);
  const finish = (err, result) => {
    if (err) return cb(err);
    let value;
    try {
      value = isUtf8(encoding) ? result : bytesOf(result, encoding);
    } catch (error) {
      return cb(error);
    }
    cb(null, value);
  };
  if (isFd(path)) return binding.readFile(getFd(path), flags, isUtf8(encoding), finish);
  path = getPath(path);
  const data = packedData(path);
  if (data !== undefined) return later(() => cb(null, bytesOf(data, encoding)));
  binding.readFile(path, flags, isUtf8(encoding), finish);
}

// Writes all of `data` at `fd`, then calls cb(err).
function writeAllAsync(fd, data, cb) {
  if (typeof data === 'string') return writeNative(fd, data, 0, 0, -1, (err) => cb(err));
  let offset = 0;
  const step = () => {
    if (offset >= data.byteLength) return cb(null);
    writeNative(fd, data, offset, data.byteLength - offset, -1, (err, n) => {
      if (err) return cb(err);
      offset += n;
      step();
    });
  };
  step();
}

function writeFile(path, data, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8', mode: 0o666, flag: 'w' });
  data = dataArg(data, options.encoding);
  const flags = stringToFlags(options.flag);
  if (isFd(path)) return writeAllAsync(getFd(path), data, (err) => cb(err || null));
  binding.open(getPath(path), flags, parseMode(options.mode, 'mode', 0o666), (err, fd) => {
    if (err) return cb(err);
    writeAllAsync(fd, data, (writeErr) => {
      binding.close(fd, (closeErr) => cb(writeErr || closeErr || null));
    });
  });
}

function appendFile(path, data, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  options = getOptions(options, { encoding: 'utf8', mode: 0o666, flag: 'a' });
  if (!options.flag || isFd(path)) options = { ...options, flag: 'a' };
  writeFile(path, data, options, cb);
}

function readdir(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8', withFileTypes: false, recursive: false });
  path = getPath(path);
  if (options.recursive) {
    let result;
    try { result = readdirSync(path, options); } catch (error) { return later(cb, error); }
    return later(cb, null, result);
  }
  binding.readdir(path, !!options.withFileTypes, (err, listed) => {
    if (err) {
      listed = withPackedEntries(path, !!options.withFileTypes, null);
      if (listed === null) return cb(err);
    } else {
      listed = withPackedEntries(path, !!options.withFileTypes, listed);
    }
    // Unknown entry types are looked up with lstat, synchronously as an exception.
    cb(null, makeEntries(path, listed, options));
  });
}

function mkdir(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  const [mode, recursive] = mkdirOptions(options);
  path = getPath(path);
  if (!recursive) return binding.mkdir(path, mode, (err) => cb(err || null));
  mkdirpAsync(path, mode, (err, first) => (err ? cb(err) : cb(null, first)));
}

function mkdirpAsync(path, mode, cb) {
  binding.mkdir(path, mode, (err) => {
    if (!err) return cb(null, path);
    if (err.code === 'EEXIST') {
      return binding.stat(path, (statErr, a) => {
        if (!statErr && (a[1] & S_IFMT) === S_IFDIR) return cb(null, undefined);
        cb(err);
      });
    }
    if (err.code !== 'ENOENT') return cb(err);
    const parent = pathModule.dirname(path);
    if (parent === path) return cb(err);
    mkdirpAsync(parent, mode, (parentErr, first) => {
      if (parentErr) {
        if (parentErr.code === 'EEXIST' || parentErr.code === 'ENOTDIR') {
          return cb(systemError('ENOTDIR', 'mkdir', path));
        }
        return cb(parentErr);
      }
      binding.mkdir(path, mode, (again) => {
        if (again && again.code !== 'EEXIST') return cb(again);
        cb(null, first === undefined ? path : first);
      });
    });
  });
}

function mkdtemp(prefix, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8' });
  binding.mkdtemp(getPath(prefix, 'prefix'),
    (err, p) => (err ? cb(err) : cb(null, encodeResult(p, options.encoding))));
}

// Removing a tree is a sequence of small calls: done off the main thread one
// call at a time would cost more than it saves, so it runs as the sync form
// and reports on a later tick.
function deferred(fn) {
  return function (...args) {
    const cb = lastCallback(args);
    let result;
    try {
      result = fn(...args.slice(0, -1));
    } catch (error) {
      if (error instanceof TypeError || error instanceof RangeError) throw error;
      return later(cb, error);
    }
    later(cb, null, result);
  };
}

function rm(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  path = getPath(path);
  deferred(rmSync)(path, options, cb);
}

function rmdir(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  path = getPath(path);
  if (options && options.recursive) return deferred(rmdirSync)(path, options, cb);
  binding.rmdir(path, (err) => cb(err || null));
}

function unlink(path, cb) {
  checkCallback(cb);
  binding.unlink(getPath(path), (err) => cb(err || null));
}

function rename(from, to, cb) {
  checkCallback(cb);
  binding.rename(getPath(from, 'oldPath'), getPath(to, 'newPath'), 0, (err) => cb(err || null));
}

function copyFile(src, dest, mode, cb) {
  if (typeof mode === 'function') { cb = mode; mode = 0; }
  checkCallback(cb);
  binding.copyFile(getPath(src, 'src'), getPath(dest, 'dest'), parseMode(mode, 'mode', 0),
    (err) => cb(err || null));
}

function realpath(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8' });
  path = getPath(path);
  if (packedStats(path) !== undefined) return later(cb, null, encodeResult(pathModule.resolve(path), options.encoding));
  binding.realpath(path, (err, p) => {
    if (err) return cb(realpathError(path, err));
    cb(null, encodeResult(p, options.encoding));
  });
}

realpath.native = function realpathNative(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8' });
  binding.realpath(getPath(path), (err, p) => (err ? cb(err) : cb(null, encodeResult(p, options.encoding))));
};

function readlink(path, options, cb) {
  if (typeof options === 'function') { cb = options; options = undefined; }
  checkCallback(cb);
  options = getOptions(options, { encoding: 'utf8' });
  binding.readlink(getPath(path), (err, p) => (err ? cb(err) : cb(null, encodeResult(p, options.encoding))));
}

function symlink(target, path, type, cb) {
  if (typeof type === 'function') { cb = type; type = undefined; }
  checkCallback(cb);
  binding.symlink(getPath(target, 'target'), getPath(path), symlinkFlags(type), (err) => cb(err || null));
}

const simple = (name, prepare) => function (...args) {
  const cb = lastCallback(args);
  binding[name](...prepare(...args.slice(0, -1)), (err) => cb(err || null));
};

const chmod = simple('chmod', (path, mode) => [getPath(path), parseMode(mode, 'mode')]);
const fchmod = simple('fchmod', (fd, mode) => [getFd(fd), parseMode(mode, 'mode')]);
const utimes = simple('utimes', (path, atime, mtime) =>
  [getPath(path), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime')]);
const lutimes = simple('lutimes', (path, atime, mtime) =>
  [getPath(path), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime')]);
const futimes = simple('futimes', (fd, atime, mtime) =>
  [getFd(fd), toUnixTime(atime, 'atime'), toUnixTime(mtime, 'mtime')]);
const fsync = simple('fsync', (fd) => [getFd(fd)]);

function ftruncate(fd, len, cb) {
  if (typeof len === 'function') { cb = len; len = 0; }
  checkCallback(cb);
  binding.ftruncate(getFd(fd), len, (err) => cb(err || null));
}

function truncate(path, len, cb) {
  if (typeof len === 'function') { cb = len; len = 0; }
  checkCallback(cb);
  if (typeof path === 'number') return ftruncate(path, len, cb);
  open(path, 'r+', (err, fd) => {
    if (err) return cb(err);
    binding.ftruncate(fd, len, (truncErr) => binding.close(fd, (closeErr) => cb(truncErr || closeErr || null)));
  });
}

// ---- promises -------------------------------------------------------------

const promisified = (fn) => (...args) => new Promise((resolve, reject) => {
  fn(...args, (err, value) => (err ? reject(err) : resolve(value)));
});

class FileHandle {
  constructor(fd) {
    this.fd = fd;
  }
  getAsyncId() { return -1; }
  async read(buffer, offset, length, position) {
    if (buffer === undefined || (buffer !== null && typeof buffer === 'object' && !ArrayBuffer.isView(buffer))) {
      const options = buffer || {};
      buffer = options.buffer || getBuffer().alloc(16384);
      offset = options.offset || 0;
      length = options.length !== undefined ? options.length : buffer.byteLength - offset;
      position = options.position !== undefined ? options.position : null;
    }
    const bytesRead = await new Promise((resolve, reject) => {
      read(this.fd, buffer, offset, length, position, (err, n) => (err ? reject(err) : resolve(n)));
    });
    return { bytesRead, buffer };
  }
  async write(data, ...rest) {
    const bytesWritten = await new Promise((resolve, reject) => {
      write(this.fd, data, ...rest, (err, n) => (err ? reject(err) : resolve(n)));
    });
    return { bytesWritten, buffer: data };
  }
  readFile(options) { return promises.readFile(this.fd, options); }
  writeFile(data, options) { return promises.writeFile(this.fd, data, options); }
  appendFile(data, options) { return promises.appendFile(this.fd, data, options); }
  stat(options) { return promisified(fstat)(this.fd, options || {}); }
  truncate(len) { return promisified(ftruncate)(this.fd, len || 0); }
  sync() { return promisified(fsync)(this.fd); }
  chmod(mode) { return promisified(fchmod)(this.fd, mode); }
  utimes(atime, mtime) { return promisified(futimes)(this.fd, atime, mtime); }
  close() {
    if (this.fd === -1) return Promise.resolve();
    const fd = this.fd;
    this.fd = -1;
    return promisified(close)(fd);
  }
}

const promises = {
  access: promisified(access),
  appendFile: (path, data, options) => promisified(appendFile)(path instanceof FileHandle ? path.fd : path, data, options),
  chmod: promisified(chmod),
  copyFile: promisified(copyFile),
  lstat: promisified(lstat),
  lutimes: promisified(lutimes),
  mkdir: promisified(mkdir),
  mkdtemp: promisified(mkdtemp),
  async open(path, flags, mode) {
    return new FileHandle(await promisified(open)(path, flags, mode));
  },
  readdir: promisified(readdir),
  readFile: (path, options) => promisified(readFile)(path instanceof FileHandle ? path.fd : path, options),
  readlink: promisified(readlink),
  realpath: promisified(realpath),
  rename: promisified(rename),
  rm: promisified(rm),
  rmdir: promisified(rmdir),
  stat: promisified(stat),
  symlink: promisified(symlink),
  truncate: promisified(truncate),
  unlink: promisified(unlink),
  utimes: promisified(utimes),
  writeFile: (path, data, options) => promisified(writeFile)(path instanceof FileHandle ? path.fd : path, data, options),
  constants,
};

// ---- streams and watchers (internal/fs/streams) ----------------------------

function streams() {
  return require('internal/fs/streams');
}

module.exports = {
  access, accessSync, appendFile, appendFileSync, chmod, chmodSync, close, closeSync,
  copyFile, copyFileSync, exists, existsSync, fchmod, fchmodSync, fstat, fstatSync, fsync,
  fsyncSync, ftruncate, ftruncateSync, futimes, futimesSync, lstat, lstatSync, lutimes,
  lutimesSync, mkdir, mkdirSync, mkdtemp, mkdtempSync, open, openSync, read, readSync, readdir,
  readdirSync, readFile, readFileSync, readlink, readlinkSync, realpath, realpathSync, rename,
  renameSync, rm, rmSync, rmdir, rmdirSync, stat, statSync, symlink, symlinkSync, truncate,
  truncateSync, unlink, unlinkSync, utimes, utimesSync, write, writeSync, writeFile,
  writeFileSync,
  Stats, Dirent, constants, promises,
  F_OK: constants.F_OK, R_OK: constants.R_OK, W_OK: constants.W_OK, X_OK: constants.X_OK,
  createReadStream(path, options) { return new (streams().ReadStream)(path, options); },
  createWriteStream(path, options) { return new (streams().WriteStream)(path, options); },
  watch(filename, options, listener) { return streams().watch(filename, options, listener); },
};

// Not enumerable: `import { readFileSync } from 'fs'` copies the enumerable
// exports, and should not load streams.
for (const name of ['ReadStream', 'WriteStream', 'FSWatcher']) {
  Object.defineProperty(module.exports, name, {
    get() { return streams()[name]; }, enumerable: false, configurable: true,
  });
}
