// tty: isatty, and terminal streams as plain streams over the descriptor.
const binding = internalBinding('tty');
const { Readable, Writable } = require('stream');
const { codes } = require('internal/errors');

function isatty(fd) {
  return Number.isInteger(fd) && fd >= 0 && fd <= 2147483647 && binding.isatty(fd);
}

function checkTTY(fd) {
  if (!Number.isInteger(fd) || fd < 0 || fd > 2147483647) throw new codes.ERR_INVALID_ARG_VALUE('fd', fd, 'is invalid');
}

class ReadStream extends Readable {
  constructor(fd, options) {
    checkTTY(fd);
    super(options);
    this.fd = fd;
    this.isRaw = false;
    this.isTTY = true;
  }

  _read(size) {
    const fs = require('fs');
    const { Buffer } = require('buffer');
    const buffer = Buffer.allocUnsafe(Math.min(size || 16384, 65536));
    fs.read(this.fd, buffer, 0, buffer.length, null, (err, bytes) => {
      if (err) this.destroy(err);
      else this.push(bytes > 0 ? buffer.subarray(0, bytes) : null);
    });
  }
}

class WriteStream extends Writable {
  constructor(fd) {
    checkTTY(fd);
    super({ decodeStrings: false });
    this.fd = fd;
    this.isTTY = true;
    this._refreshSize();
  }

  _refreshSize() {
    try {
      [this.columns, this.rows] = binding.windowSize(this.fd);
    } catch {
      // Not a terminal after all: no size, as Node leaves it.
    }
  }

  _write(chunk, encoding, callback) {
    require('fs').write(this.fd, chunk, (err) => callback(err));
  }

  getWindowSize() {
    return [this.columns, this.rows];
  }

  getColorDepth(env = process.env) {
    if (env.FORCE_COLOR !== undefined) {
      const levels = { '': 4, 1: 4, true: 4, 2: 8, 3: 24, 0: 1, false: 1 };
      if (env.FORCE_COLOR in levels) return levels[env.FORCE_COLOR];
    }
    if (env.NODE_DISABLE_COLORS !== undefined || env.NO_COLOR !== undefined || env.TERM === 'dumb') return 1;
    if (process.platform === 'win32') return 24;
    if (env.TMUX) return 24;
    if (env.CI) return 8;
    if (env.COLORTERM === 'truecolor' || env.COLORTERM === '24bit') return 24;
    const term = env.TERM || '';
    if (/-256(color)?$/.test(term)) return 8;
    if (env.COLORTERM || /^(xterm|screen|vt100|vt220|rxvt|linux|cygwin|ansi|color)/.test(term)) return 4;
    return 1;
  }

  hasColors(count, env) {
    if (env === undefined && (count === undefined || (typeof count === 'object' && count !== null))) {
      env = count;
      count = 16;
    }
    return count <= 2 ** this.getColorDepth(env);
  }
}

module.exports = { isatty, ReadStream, WriteStream };
