// process.stdin, process.stdout and process.stderr, made on first use.
// Output is written before write() returns (as Node does for files, pipes and
// terminals on Linux), through the same path as console output, so the two
// keep their order; the write's callback still comes after, from the stream.
const binding = internalBinding('internal/stdio');
const { Readable, Writable } = require('stream');
const { Buffer } = require('buffer');

function uvError(code, syscall) {
  const name = binding.errname(code);
  const error = new Error(`${syscall} ${name}`);
  error.errno = code;
  error.code = name;
  error.syscall = syscall;
  return error;
}

function defineSize(stream, fd) {
  try {
    [stream.columns, stream.rows] = internalBinding('tty').windowSize(fd);
  } catch {
    // A terminal that cannot tell its size has none, as in Node.
  }
}

function makeWritable(fd) {
  const kind = binding.guessHandle(fd);
  const stream = new Writable({
    decodeStrings: false,
    write(chunk, encoding, callback) {
      if (typeof chunk === 'string' && encoding !== 'utf8' && encoding !== 'utf-8') chunk = Buffer.from(chunk, encoding);
      const code = binding.write(fd, chunk);
      if (code === 0) return callback();
      // A reader that has gone ends the run quietly, unless someone listens.
      if (code === binding.UV_EPIPE && this.listenerCount('error') === 0) binding.exitQuietly();
      callback(uvError(code, 'write'));
    },
  });
  stream.fd = fd;
  stream._type = kind === 'TTY' ? 'tty' : kind === 'FILE' ? 'fs' : 'pipe';
  stream._isStdio = true;
  // Standard output is never closed by the script: end() finishes the stream only.
  stream._destroy = (error, callback) => callback(error);
  if (kind === 'TTY') {
    stream.isTTY = true;
    defineSize(stream, fd);
    stream.getWindowSize = () => [stream.columns, stream.rows];
    stream.hasColors = (count = 16) => count <= 256;
    stream.getColorDepth = () => 8;
  }
  return stream;
}

function makeReadable(fd) {
  const kind = binding.guessHandle(fd);
  if (kind === 'UNKNOWN') {
    // No standard input (a closed descriptor): a stream that ends at once.
    const empty = new Readable({ read() { this.push(null); } });
    empty.fd = fd;
    return empty;
  }
  const reader = new binding.Reader(fd, kind);
  let reading = false;
  const stream = new Readable({
    highWaterMark: 64 * 1024,
    read() {
      if (reading) return;
      reading = true;
      const code = reader.readStart();
      if (code === binding.UV_EOF) this.push(null);
      else if (code < 0) this.destroy(uvError(code, 'read'));
    },
    destroy(error, callback) {
      reader.close();
      callback(error);
    },
  });
  reader.onread = (chunk) => {
    if (chunk === null) {
      reading = false;
      stream.push(null);
    } else if (typeof chunk === 'number') {
      reading = false;
      stream.destroy(uvError(chunk, 'read'));
    } else if (!stream.push(Buffer.from(chunk))) {
      reading = false;
      reader.readStop();
    }
  };
  // Once read to the end, standard input lets the run finish.
  stream.on('end', () => reader.close());
  // Pausing lets the run end as in Node: a paused stdin keeps nothing going.
  stream.on('pause', () => {
    if (reading) {
      reading = false;
      reader.readStop();
    }
  });
  stream.fd = fd;
  if (kind === 'TTY') {
    stream.isTTY = true;
    stream.isRaw = false;
    stream.setRawMode = (on) => {
      const code = reader.setRawMode(Boolean(on));
      if (code < 0) throw uvError(code, 'setRawMode');
      stream.isRaw = Boolean(on);
      return stream;
    };
  }
  stream.ref = () => { reader.ref(); return stream; };
  stream.unref = () => { reader.unref(); return stream; };
  return stream;
}

let stdin, stdout, stderr;

module.exports = {
  stdin() {
    return (stdin ??= makeReadable(0));
  },
  stdout() {
    return (stdout ??= makeWritable(1));
  },
  stderr() {
    return (stderr ??= makeWritable(2));
  },
  // Console output to a closed pipe: true when the stream's listeners heard of it.
  outputFailed(fd) {
    const stream = fd === 2 ? stderr : stdout;
    if (!stream || stream.listenerCount('error') === 0) return false;
    if (!stream.destroyed) stream.destroy(uvError(binding.UV_EPIPE, 'write'));
    return true;
  },
};
