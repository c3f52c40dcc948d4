// The ChildProcess class and its pipes, with the helpers that spawn and
// spawnSync share: Node's errors for a failed spawn, signals, stdio options.
const binding = internalBinding('child_process');
const EventEmitter = require('events');
const { Readable, Writable } = require('stream');
const { Buffer } = require('buffer');
const { codes, makeNodeError, validateString, validateObject } = require('internal/errors');
const { ERR_INVALID_ARG_VALUE } = codes;

const ERR_UNKNOWN_SIGNAL = codes.ERR_UNKNOWN_SIGNAL ||
  makeNodeError('ERR_UNKNOWN_SIGNAL', TypeError, (signal) => `Unknown signal: ${signal}`);

const signals = internalBinding('os').signals;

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

module.exports = { errnoException, signalName, convertToValidSignal, getValidStdio, ChildProcess };
