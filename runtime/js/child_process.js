// child_process: spawn and its friends over internalBinding('child_process'),
// with Node's argument handling, events and errors.
const binding = internalBinding('child_process');
const EventEmitter = require('events');
const { Readable, Writable } = require('stream');
const { Buffer } = require('buffer');
const {
  codes, makeNodeError, validateString, validateObject, validateFunction, validateBoolean, validateAbortSignal,
  AbortError,
} = require('internal/errors');
const { ERR_INVALID_ARG_TYPE, ERR_INVALID_ARG_VALUE, ERR_OUT_OF_RANGE } = codes;

const ERR_UNKNOWN_SIGNAL = codes.ERR_UNKNOWN_SIGNAL ||
  makeNodeError('ERR_UNKNOWN_SIGNAL', TypeError, (signal) => `Unknown signal: ${signal}`);
const ERR_CHILD_PROCESS_STDIO_MAXBUFFER = codes.ERR_CHILD_PROCESS_STDIO_MAXBUFFER ||
  makeNodeError('ERR_CHILD_PROCESS_STDIO_MAXBUFFER', RangeError, (name) => `${name} maxBuffer length exceeded`);

const isWindows = process.platform === 'win32';
const signals = internalBinding('os').signals;
const customPromisify = Symbol.for('nodejs.util.promisify.custom');

const { UV_EACCES, UV_EAGAIN, UV_EMFILE, UV_ENFILE, UV_ENOENT, UV_ESRCH, UV_EINVAL, UV_ENOSYS, UV_EPIPE } = binding;

// Children that are running or still have open stdio: reachable from here
// until their 'close', so that nothing collects their handles meanwhile.
const active = new Set();

// Node's errnoException: "spawn nosuch ENOENT" with errno, code and syscall.
function errnoException(err, syscall, original) {
  const code = binding.errname(err);
  const message = original ? `${syscall} ${code} ${original}` : `${syscall} ${code}`;
  const ex = new Error(message);
  ex.errno = err;
  ex.code = code;
  ex.syscall = syscall;
  return ex;
}

function signalName(number) {
  for (const name of Object.keys(signals)) if (signals[name] === number) return name;
  return null;
}

function convertToValidSignal(signal) {
  if (typeof signal === 'number' && signalName(signal) !== null) return signal;
  if (typeof signal === 'string') {
    const number = signals[signal.toUpperCase()];
    if (number) return number;
  }
  throw new ERR_UNKNOWN_SIGNAL(signal);
}

function sanitizeKillSignal(killSignal) {
  if (typeof killSignal === 'string' || typeof killSignal === 'number') return convertToValidSignal(killSignal);
  if (killSignal != null) throw new ERR_INVALID_ARG_TYPE('options.killSignal', ['string', 'number'], killSignal);
  return undefined;
}

function validateTimeout(timeout) {
  if (timeout != null && !(Number.isInteger(timeout) && timeout >= 0)) {
    throw new ERR_OUT_OF_RANGE('timeout', 'an unsigned integer', timeout);
  }
}

function validateMaxBuffer(maxBuffer) {
  if (maxBuffer != null && !(typeof maxBuffer === 'number' && maxBuffer >= 0)) {
    throw new ERR_OUT_OF_RANGE('options.maxBuffer', 'a positive number', maxBuffer);
  }
}

function validateArgumentNullCheck(arg, name) {
  if (typeof arg === 'string' && arg.includes('\u0000')) {
    throw new ERR_INVALID_ARG_VALUE(name, arg, 'must be a string without null bytes');
  }
}

function normalizeSpawnArguments(file, args, options) {
  validateString(file, 'file');
  validateArgumentNullCheck(file, 'file');
  if (file.length === 0) throw new ERR_INVALID_ARG_VALUE('file', file, 'cannot be empty');

  if (Array.isArray(args)) {
    args = args.slice();
  } else if (args == null) {
    args = [];
  } else if (typeof args !== 'object') {
    throw new ERR_INVALID_ARG_TYPE('args', 'object', args);
  } else {
    options = args;
    args = [];
  }
  args.forEach((arg, i) => validateArgumentNullCheck(arg, `args[${i}]`));

  if (options === undefined) options = {};
  else validateObject(options, 'options');

  let cwd = options.cwd;
  if (cwd != null) {
    if (typeof URL === 'function' && cwd instanceof URL) cwd = decodeURIComponent(cwd.pathname);
    validateString(cwd, 'options.cwd');
    validateArgumentNullCheck(cwd, 'options.cwd');
  }
  if (options.detached != null) validateBoolean(options.detached, 'options.detached');
  if (options.uid != null && !Number.isInteger(options.uid)) {
    throw new ERR_INVALID_ARG_TYPE('options.uid', 'int32', options.uid);
  }
  if (options.gid != null && !Number.isInteger(options.gid)) {
    throw new ERR_INVALID_ARG_TYPE('options.gid', 'int32', options.gid);
  }
  if (options.shell != null && typeof options.shell !== 'boolean' && typeof options.shell !== 'string') {
    throw new ERR_INVALID_ARG_TYPE('options.shell', ['boolean', 'string'], options.shell);
  }
  if (options.argv0 != null) validateString(options.argv0, 'options.argv0');
  if (options.windowsHide != null) validateBoolean(options.windowsHide, 'options.windowsHide');
  let windowsVerbatimArguments = options.windowsVerbatimArguments;
  if (windowsVerbatimArguments != null) {
    validateBoolean(windowsVerbatimArguments, 'options.windowsVerbatimArguments');
  }

  if (options.shell) {
    validateArgumentNullCheck(options.shell, 'options.shell');
    const command = args.length > 0 ? `${file} ${args.join(' ')}` : file;
    if (isWindows) {
      file = typeof options.shell === 'string' ? options.shell : process.env.comspec || 'cmd.exe';
      // cmd.exe parses its command line itself: libuv's quoting would break it.
      if (/^(?:.*\\)?cmd(?:\.exe)?$/i.test(file)) {
        args = ['/d', '/s', '/c', `"${command}"`];
        windowsVerbatimArguments = true;
      } else {
        args = ['-c', command];
      }
    } else {
      file = typeof options.shell === 'string' ? options.shell : '/bin/sh';
      args = ['-c', command];
    }
  }

  if (typeof options.argv0 === 'string') args.unshift(options.argv0);
  else args.unshift(file);

  const env = options.env || process.env;
  const envPairs = [];
  const seen = new Set();
  for (const key of Object.keys(env)) {
    const value = env[key];
    if (value === undefined) continue;
    // Windows names are case-insensitive: the first spelling wins, as in Node.
    if (isWindows) {
      const upper = key.toUpperCase();
      if (seen.has(upper)) continue;
      seen.add(upper);
    }
    validateArgumentNullCheck(key, `options.env['${key}']`);
    validateArgumentNullCheck(value, `options.env['${key}']`);
    envPairs.push(`${key}=${value}`);
  }

  return {
    ...options,
    args,
    cwd,
    detached: !!options.detached,
    envPairs,
    file,
    windowsHide: !!options.windowsHide,
    windowsVerbatimArguments: !!windowsVerbatimArguments,
  };
}

// The stdio option as entries { type: 'pipe' | 'ignore' | 'fd', fd }.
function getValidStdio(stdio, sync) {
  if (typeof stdio === 'string') {
    if (stdio === 'pipe' || stdio === 'overlapped' || stdio === 'ignore' || stdio === 'inherit') {
      stdio = [stdio, stdio, stdio];
    } else {
      throw new ERR_INVALID_ARG_VALUE('stdio', stdio);
    }
  } else if (!Array.isArray(stdio)) {
    throw new ERR_INVALID_ARG_VALUE('stdio', stdio);
  }
  while (stdio.length < 3) stdio = [...stdio, undefined];
  return stdio.map((entry, i) => {
    if (entry == null) entry = i < 3 ? 'pipe' : 'ignore';
    if (entry === 'ignore') return { type: 'ignore' };
    if (entry === 'pipe' || entry === 'overlapped' || (typeof entry === 'number' && entry < 0)) {
      return sync ? { type: 'pipe', readable: i === 0, writable: i !== 0 } : { type: 'pipe', handle: new binding.Pipe() };
    }
    if (entry === 'ipc') throw new ERR_INVALID_ARG_VALUE('stdio', entry, 'is not supported');
    if (entry === 'inherit') return { type: 'fd', fd: i };
    if (typeof entry === 'number') return { type: 'fd', fd: entry };
    if (typeof entry === 'object' && typeof entry.fd === 'number') return { type: 'fd', fd: entry.fd };
    throw new ERR_INVALID_ARG_VALUE('stdio', entry);
  });
}

// A child's output as a readable stream over its pipe.
class PipeReader extends Readable {
  constructor(handle) {
    super();
    this._handle = handle;
    this._reading = false;
    if (handle) {
      handle.onread = (chunk) => {
        if (chunk === null) {
          this.push(null);
        } else if (typeof chunk === 'number') {
          this.destroy(errnoException(chunk, 'read'));
        } else if (!this.push(Buffer.from(chunk))) {
          this._reading = false;
          handle.readStop();
        }
      };
    }
  }

  _read() {
    if (this._reading || !this._handle) return;
    this._reading = true;
    const err = this._handle.readStart();
    if (err) this.destroy(errnoException(err, 'read'));
  }

  _destroy(error, callback) {
    closeHandle(this, error, callback);
  }
}

// Closes a stream's handle, then lets the stream finish its destroy.
function closeHandle(stream, error, callback) {
  const handle = stream._handle;
  stream._handle = null;
  if (!handle) {
    callback(error);
    return;
  }
  handle.onclose = () => callback(error);
  handle.close();
}

// A child's input as a writable stream over its pipe. Writes finish in the
// order they were made, so their callbacks wait in a queue.
class PipeWriter extends Writable {
  constructor(handle) {
    super({ decodeStrings: false });
    this._handle = handle;
    this._writeCallbacks = [];
    if (handle) {
      handle.onwrite = (status) => {
        const callback = this._writeCallbacks.shift();
        if (callback) callback(status < 0 ? errnoException(status, 'write') : null);
      };
    }
  }

  _write(chunk, encoding, callback) {
    if (!this._handle) {
      callback(errnoException(UV_EPIPE, 'write'));
      return;
    }
    const data = typeof chunk === 'string' ? Buffer.from(chunk, encoding) : chunk;
    const err = this._handle.write(data);
    if (err) callback(errnoException(err, 'write'));
    else this._writeCallbacks.push(callback);
  }

  _final(callback) {
    const handle = this._handle;
    if (!handle) {
      callback();
      return;
    }
    handle.onshutdown = (status) => callback(status < 0 ? errnoException(status, 'shutdown') : null);
    const err = handle.shutdown();
    if (err) callback(errnoException(err, 'shutdown'));
  }

  _destroy(error, callback) {
    // Writes still queued end with the pipe.
    const pending = this._writeCallbacks;
    this._writeCallbacks = [];
    for (const cb of pending) cb(errnoException(UV_EPIPE, 'write'));
    closeHandle(this, error, callback);
  }
}

function maybeClose(subprocess) {
  subprocess._closesGot++;
  if (subprocess._closesGot === subprocess._closesNeeded) {
    active.delete(subprocess);
    subprocess.emit('close', subprocess.exitCode, subprocess.signalCode);
  }
}

// Output nobody reads would keep the child's pipes open: let it flow away.
function flushStdio(subprocess) {
  const stdio = subprocess.stdio;
  if (stdio == null) return;
  for (let i = 1; i < stdio.length; i++) {
    const stream = stdio[i];
    if (!stream || !stream.readable || stream.readableFlowing !== null) continue;
    stream.resume();
  }
}

class ChildProcess extends EventEmitter {
  constructor() {
    super();
    this._closesNeeded = 1;
    this._closesGot = 0;
    this.connected = false;
    this.signalCode = null;
    this.exitCode = null;
    this.killed = false;
    this.spawnfile = null;
    this._handle = new binding.Process();
    this._handle.onexit = (exitCode, signalCode) => {
      if (signalCode) this.signalCode = signalName(signalCode);
      else this.exitCode = exitCode;
      if (this.stdin) this.stdin.destroy();
      if (this._handle) this._handle.close();
      this._handle = null;
      if (exitCode < 0) {
        const syscall = this.spawnfile ? `spawn ${this.spawnfile}` : 'spawn';
        const err = errnoException(exitCode, syscall);
        if (this.spawnfile) err.path = this.spawnfile;
        err.spawnargs = this.spawnargs.slice(1);
        this.emit('error', err);
      } else {
        this.emit('exit', this.exitCode, this.signalCode);
      }
      process.nextTick(flushStdio, this);
      maybeClose(this);
    };
  }

  spawn(options) {
    validateObject(options, 'options');
    const stdio = getValidStdio(options.stdio || 'pipe', false);
    if (options.envPairs === undefined) options.envPairs = [];
    validateString(options.file, 'options.file');
    this.spawnfile = options.file;
    if (options.args === undefined) this.spawnargs = [];
    else this.spawnargs = options.args;

    const err = this._handle.spawn({ ...options, stdio });
    if (err === UV_EACCES || err === UV_EAGAIN || err === UV_EMFILE || err === UV_ENFILE || err === UV_ENOENT) {
      process.nextTick(() => {
        if (this._handle) this._handle.onexit(err, 0);
      });
      if (err === UV_EMFILE || err === UV_ENFILE) return err;
    } else if (err) {
      this._handle.close();
      this._handle = null;
      for (const entry of stdio) if (entry.handle) entry.handle.close();
      throw errnoException(err, 'spawn');
    } else {
      process.nextTick(() => this.emit('spawn'));
    }
    active.add(this);
    this.pid = this._handle.pid;

    this.stdio = stdio.map((entry, i) => {
      if (!entry.handle) return null;
      // A child that did not start gets streams that are already over.
      if (!this.pid) entry.handle.close();
      const handle = this.pid ? entry.handle : null;
      const stream = i === 0 ? new PipeWriter(handle) : new PipeReader(handle);
      if (!handle) stream.destroy();
      if (i > 0) {
        this._closesNeeded++;
        stream.on('close', () => maybeClose(this));
      }
      return stream;
    });
    this.stdin = this.stdio[0] || null;
    this.stdout = this.stdio[1] || null;
    this.stderr = this.stdio[2] || null;
    return err;
  }

  kill(sig) {
    const signal = sig === 0 ? sig : convertToValidSignal(sig === undefined ? 'SIGTERM' : sig);
    if (this._handle) {
      const err = this._handle.kill(signal);
      if (err === 0) {
        this.killed = true;
        return true;
      }
      if (err === UV_ESRCH) {
        // Already gone: its exit is on its way.
      } else if (err === UV_EINVAL || err === UV_ENOSYS) {
        throw errnoException(err, 'kill');
      } else {
        this.emit('error', errnoException(err, 'kill'));
      }
    }
    return false;
  }

  ref() {
    if (this._handle) this._handle.ref();
  }

  unref() {
    if (this._handle) this._handle.unref();
  }
}

function spawn(file, args, options) {
  options = normalizeSpawnArguments(file, args, options);
  validateTimeout(options.timeout);
  const killSignal = sanitizeKillSignal(options.killSignal);
  validateAbortSignal(options.signal, 'options.signal');
  const child = new ChildProcess();
  child.spawn(options);
  if (options.signal) {
    const signal = options.signal;
    const onAbort = () => abortChildProcess(child, killSignal, signal.reason);
    if (signal.aborted) {
      process.nextTick(onAbort);
    } else {
      signal.addEventListener('abort', onAbort, { once: true });
      child.once('exit', () => signal.removeEventListener('abort', onAbort));
    }
  }
  if (options.timeout > 0) {
    let timeoutId = setTimeout(() => {
      if (timeoutId) {
        try {
          child.kill(killSignal);
        } catch (err) {
          child.emit('error', err);
        }
        timeoutId = null;
      }
    }, options.timeout);
    child.once('exit', () => {
      if (timeoutId) {
        clearTimeout(timeoutId);
        timeoutId = null;
      }
    });
  }
  return child;
}

function abortChildProcess(child, killSignal, reason) {
  try {
    if (child.kill(killSignal)) child.emit('error', new AbortError(undefined, { cause: reason }));
  } catch (err) {
    child.emit('error', err);
  }
}

function normalizeExecArgs(command, options, callback) {
  validateString(command, 'command');
  validateArgumentNullCheck(command, 'command');
  if (typeof options === 'function') {
    callback = options;
    options = undefined;
  }
  options = { ...options };
  options.shell = typeof options.shell === 'string' ? options.shell : true;
  return { file: command, options, callback };
}

function exec(command, options, callback) {
  const opts = normalizeExecArgs(command, options, callback);
  return execFile(opts.file, opts.options, opts.callback);
}

function execFile(file, args, options, callback) {
  if (args != null && typeof args === 'object' && !Array.isArray(args)) {
    callback = options;
    options = args;
    args = null;
  } else if (typeof args === 'function') {
    callback = args;
    options = null;
    args = null;
  }
  if (typeof options === 'function') {
    callback = options;
    options = null;
  } else if (options != null) {
    validateObject(options, 'options');
  }
  if (callback != null) validateFunction(callback, 'callback');
  options = {
    encoding: 'utf8', timeout: 0, maxBuffer: 1024 * 1024, killSignal: 'SIGTERM', cwd: null, env: null,
    shell: false, ...options,
  };
  validateTimeout(options.timeout);
  validateMaxBuffer(options.maxBuffer);
  options.killSignal = sanitizeKillSignal(options.killSignal);

  const child = spawn(file, args, {
    cwd: options.cwd, env: options.env, gid: options.gid, shell: options.shell, signal: options.signal,
    uid: options.uid, windowsHide: !!options.windowsHide,
    windowsVerbatimArguments: !!options.windowsVerbatimArguments,
  });

  let encoding;
  const stdoutChunks = [];
  const stderrChunks = [];
  let stdoutLength = 0;
  let stderrLength = 0;
  let killed = false;
  let exited = false;
  let timeoutId;
  let ex = null;
  let cmd = file;

  function exithandler(code, signal) {
    if (exited) return;
    exited = true;
    if (timeoutId) {
      clearTimeout(timeoutId);
      timeoutId = null;
    }
    if (!callback) return;
    const joined = (chunks) => (encoding ? chunks.join('') : Buffer.concat(chunks));
    const stdout = joined(stdoutChunks);
    const stderr = joined(stderrChunks);
    if (!ex && code === 0 && signal === null) {
      callback(null, stdout, stderr);
      return;
    }
    if (args && args.length !== 0) cmd += ` ${args.join(' ')}`;
    if (!ex) {
      ex = new Error(`Command failed: ${cmd}\n${stderr}`);
      ex.code = code < 0 ? binding.errname(code) : code;
      ex.killed = child.killed || killed;
      ex.signal = signal;
    }
    ex.cmd = cmd;
    callback(ex, stdout, stderr);
  }

  function errorhandler(e) {
    ex = e;
    if (child.stdout) child.stdout.destroy();
    if (child.stderr) child.stderr.destroy();
    exithandler();
  }

  function kill() {
    if (child.stdout) child.stdout.destroy();
    if (child.stderr) child.stderr.destroy();
    killed = true;
    try {
      child.kill(options.killSignal);
    } catch (e) {
      ex = e;
      exithandler();
    }
  }

  if (options.timeout > 0) {
    timeoutId = setTimeout(() => {
      kill();
      timeoutId = null;
    }, options.timeout);
  }

  if (options.encoding && options.encoding !== 'buffer' && Buffer.isEncoding(options.encoding)) {
    encoding = options.encoding;
  }
  const collect = (stream, chunks, name) => {
    if (encoding) stream.setEncoding(encoding);
    stream.on('data', (chunk) => {
      const length = encoding ? Buffer.byteLength(chunk, encoding) : chunk.length;
      const total = (name === 'stdout' ? (stdoutLength += length) : (stderrLength += length));
      if (total > options.maxBuffer) {
        const over = total - options.maxBuffer;
        chunks.push(encoding ? chunk.slice(0, chunk.length - over) : chunk.subarray(0, length - over));
        ex = new ERR_CHILD_PROCESS_STDIO_MAXBUFFER(name);
        kill();
      } else {
        chunks.push(chunk);
      }
    });
  };
  if (child.stdout) collect(child.stdout, stdoutChunks, 'stdout');
  if (child.stderr) collect(child.stderr, stderrChunks, 'stderr');

  child.addListener('close', exithandler);
  child.addListener('error', errorhandler);
  return child;
}

function promisified(run) {
  return (...args) => {
    let child;
    const promise = new Promise((resolve, reject) => {
      child = run(...args, (err, stdout, stderr) => {
        if (err !== null) {
          err.stdout = stdout;
          err.stderr = stderr;
          reject(err);
        } else {
          resolve({ stdout, stderr });
        }
      });
    });
    promise.child = child;
    return promise;
  };
}

Object.defineProperty(exec, customPromisify, { enumerable: false, value: promisified(exec) });
Object.defineProperty(execFile, customPromisify, { enumerable: false, value: promisified(execFile) });

function spawnSync(file, args, options) {
  options = { maxBuffer: 1024 * 1024, ...normalizeSpawnArguments(file, args, options) };
  validateTimeout(options.timeout);
  validateMaxBuffer(options.maxBuffer);
  options.killSignal = sanitizeKillSignal(options.killSignal);
  options.stdio = getValidStdio(options.stdio || 'pipe', true);

  if (options.input) options.stdio[0] = { ...options.stdio[0], input: options.input };
  for (let i = 0; i < options.stdio.length; i++) {
    const input = options.stdio[i] && options.stdio[i].input;
    if (input == null) continue;
    const pipe = options.stdio[i] = { ...options.stdio[i] };
    if (typeof input === 'string') {
      pipe.input = Buffer.from(input, options.encoding && options.encoding !== 'buffer' ? options.encoding : 'utf8');
    } else if (ArrayBuffer.isView(input)) {
      pipe.input = new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    } else {
      throw new ERR_INVALID_ARG_TYPE(`options.stdio[${i}]`, ['Buffer', 'TypedArray', 'DataView', 'string'], input);
    }
  }

  const raw = binding.spawnSync(options);
  const result = {};
  if (raw.error) {
    result.error = errnoException(raw.error, `spawnSync ${options.file}`);
    result.error.path = options.file;
    result.error.spawnargs = options.args.slice(1);
  }
  const started = raw.output !== undefined;
  result.status = started && !raw.signal ? raw.status : null;
  result.signal = started && raw.signal ? signalName(raw.signal) : null;
  let output = null;
  if (started) {
    output = raw.output.map((chunk) => {
      if (chunk === null) return null;
      const bytes = Buffer.from(chunk);
      return options.encoding && options.encoding !== 'buffer' ? bytes.toString(options.encoding) : bytes;
    });
  }
  result.output = output;
  result.pid = raw.pid;
  result.stdout = output && output[1];
  result.stderr = output && output[2];
  return result;
}

function checkExecSyncError(ret, args, cmd) {
  let err;
  if (ret.error) {
    err = ret.error;
    Object.assign(err, ret);
  } else if (ret.status !== 0) {
    let msg = 'Command failed: ';
    msg += cmd || args.join(' ');
    if (ret.stderr && ret.stderr.length > 0) msg += `\n${ret.stderr.toString()}`;
    err = new Error(msg);
    Object.assign(err, ret);
  }
  return err;
}

function writeStderr(bytes) {
  if (bytes && bytes.length > 0) process.stderr.write(typeof bytes === 'string' ? bytes : bytes.toString());
}

function execFileSync(file, args, options) {
  if (args != null && typeof args === 'object' && !Array.isArray(args)) {
    options = args;
    args = [];
  } else if (args == null) {
    args = [];
  }
  options = { ...options };
  const inheritStderr = !options.stdio;
  const ret = spawnSync(file, args, options);
  if (inheritStderr) writeStderr(ret.stderr);
  const err = checkExecSyncError(ret, [options.argv0 || file, ...args], undefined);
  if (err) throw err;
  return ret.stdout;
}

function execSync(command, options) {
  const opts = normalizeExecArgs(command, options, null);
  const inheritStderr = !opts.options.stdio;
  const ret = spawnSync(opts.file, opts.options);
  if (inheritStderr) writeStderr(ret.stderr);
  const err = checkExecSyncError(ret, undefined, command);
  if (err) throw err;
  return ret.stdout;
}

module.exports = {
  ChildProcess,
  exec,
  execFile,
  execFileSync,
  execSync,
  spawn,
  spawnSync,
};
