// fs: Node's synchronous, callback and promise API over the native system
// calls of internalBinding('fs'). Argument checks and result shapes live in
// internal/fs/utils; the native half only converts and calls libuv. A native function given a
// callback as its last argument runs on the thread pool and calls back with
// (error, result); without one it runs at once and throws.
'use strict';

const binding = internalBinding('fs');
const { codes, makeNodeError, validateFunction, validateBoolean } = require('internal/errors');
const pathModule = require('path');

const constants = Object.freeze(binding.constants);
const { S_IFMT, S_IFDIR, F_OK, UV_DIRENT_DIR } = constants;
const isWindows = process.platform === 'win32';

const {
  getBuffer, normalizeEncoding, isUtf8, getOptions, getPath, isFd, getFd, stringToFlags, parseMode,
  checkCallback, toUnixTime, Stats, makeStats, bigintStats, Dirent, makeEntries, encodeResult,
  bytesOf,
} = require('internal/fs/utils');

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

const lstatMode = (path) => statArray(path, binding.lstat)[1];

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
  return makeEntries(path, readdirListed(path, !!options.withFileTypes), options, lstatMode);
}

function readdirRecursiveSync(root, options) {
  const out = [];
  const walk = (dir, rel) => {
    const listed = readdirListed(dir, true);
    listed[0].forEach((name, i) => {
      const relName = rel ? pathModule.join(rel, name) : name;
      if (options.withFileTypes) {
        out.push(...makeEntries(dir, [[name], [listed[1][i]]], options, lstatMode));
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
    cb(null, makeEntries(path, listed, options, lstatMode));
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
  Stats, Dirent, constants,
  F_OK: constants.F_OK, R_OK: constants.R_OK, W_OK: constants.W_OK, X_OK: constants.X_OK,
  createReadStream(path, options) { return new (streams().ReadStream)(path, options); },
  createWriteStream(path, options) { return new (streams().WriteStream)(path, options); },
  watch(filename, options, listener) { return streams().watch(filename, options, listener); },
};

// As in Node, fs.promises is made on first read; over fs's own functions,
// whatever a script later puts in their place on the module.
const ownFunctions = { ...module.exports };
let promises;
Object.defineProperty(module.exports, 'promises', {
  get() { return (promises ??= require('internal/fs/promises')(ownFunctions)); },
  enumerable: true,
  configurable: true,
});

// Not enumerable: `import { readFileSync } from 'fs'` copies the enumerable
// exports, and should not load streams.
for (const name of ['ReadStream', 'WriteStream', 'FSWatcher']) {
  Object.defineProperty(module.exports, name, {
    get() { return streams()[name]; }, enumerable: false, configurable: true,
  });
}
