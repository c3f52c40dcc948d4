// readline: lines from a readable stream, as events and by async iteration,
// with prompt and question. Input is taken as plain lines (no line editing).
const EventEmitter = require('events');
const { StringDecoder } = require('string_decoder');
const { codes, makeNodeError, validateFunction } = require('internal/errors');

const ERR_USE_AFTER_CLOSE = codes.ERR_USE_AFTER_CLOSE ||
  makeNodeError('ERR_USE_AFTER_CLOSE', Error, (name) => `${name} was closed`);

const kQuestion = Symbol('question');
const kLines = Symbol('lines');

class Interface extends EventEmitter {
  constructor(input, output, completer, terminal) {
    super();
    // (options) or (input, output, completer, terminal).
    const options = input && input.input !== undefined ? input : { input, output, completer, terminal };
    if (!options.input || typeof options.input.on !== 'function')
      throw new codes.ERR_INVALID_ARG_TYPE('input', 'Readable', options.input);
    if (options.completer !== undefined && typeof options.completer !== 'function')
      throw new codes.ERR_INVALID_ARG_VALUE('completer', options.completer);
    this.input = options.input;
    this.output = options.output;
    this.terminal = Boolean(options.terminal ?? (this.output && this.output.isTTY));
    this.crlfDelay = Math.max(100, Number(options.crlfDelay) || 100);
    this.line = '';
    this.closed = false;
    this.paused = false;
    this.history = [];
    this._prompt = options.prompt === undefined ? '> ' : String(options.prompt);
    this[kQuestion] = null;
    this._decoder = new StringDecoder('utf8');
    this._pending = '';
    this._sawReturn = false;

    this._onData = (data) => this._feed(typeof data === 'string' ? data : this._decoder.write(data));
    this._onEnd = () => {
      const rest = this._pending + this._decoder.end();
      this._pending = '';
      if (rest.length > 0) this._online(rest);
      this.close();
    };
    this.input.on('data', this._onData);
    this.input.on('end', this._onEnd);
    if (options.signal) {
      if (options.signal.aborted) process.nextTick(() => this.close());
      else options.signal.addEventListener('abort', () => this.close(), { once: true });
    }
    if (typeof this.input.resume === 'function') this.input.resume();
  }

  // Lines end at \n, \r or \r\n.
  _feed(text) {
    let start = 0;
    let i = 0;
    if (this._sawReturn && text[0] === '\n') start = i = 1;
    this._sawReturn = false;
    for (; i < text.length; i++) {
      const c = text[i];
      if (c !== '\n' && c !== '\r') continue;
      const line = this._pending + text.slice(start, i);
      this._pending = '';
      if (c === '\r') {
        if (text[i + 1] === '\n') i++;
        else if (i + 1 === text.length) this._sawReturn = true;
      }
      start = i + 1;
      this._online(line);
      if (this.closed) return;
    }
    this._pending += text.slice(start);
    this.line = this._pending;
  }

  _online(line) {
    this.line = '';
    const question = this[kQuestion];
    if (question) {
      this[kQuestion] = null;
      this._prompt = question.oldPrompt;
      question.callback(line);
    } else {
      this.emit('line', line);
    }
  }

  setPrompt(prompt) {
    this._prompt = String(prompt);
  }

  getPrompt() {
    return this._prompt;
  }

  prompt() {
    if (this.closed) throw new ERR_USE_AFTER_CLOSE('readline');
    if (this.paused) this.resume();
    if (this.output && typeof this.output.write === 'function') this.output.write(this._prompt);
  }

  question(query, options, callback) {
    callback = typeof options === 'function' ? options : callback;
    if (this.closed) throw new ERR_USE_AFTER_CLOSE('readline');
    validateFunction(callback, 'callback');
    if (this[kQuestion]) return;
    const signal = options && options.signal;
    if (signal && signal.aborted) return;
    this[kQuestion] = { oldPrompt: this._prompt, callback };
    this._prompt = String(query);
    this.prompt();
  }

  write(data) {
    if (this.closed) throw new ERR_USE_AFTER_CLOSE('readline');
    if (this.paused) this.resume();
    if (typeof data === 'string') this._feed(data);
  }

  pause() {
    if (this.paused) return this;
    if (typeof this.input.pause === 'function') this.input.pause();
    this.paused = true;
    this.emit('pause');
    return this;
  }

  resume() {
    if (!this.paused) return this;
    if (typeof this.input.resume === 'function') this.input.resume();
    this.paused = false;
    this.emit('resume');
    return this;
  }

  close() {
    if (this.closed) return;
    this.pause();
    this.input.removeListener('data', this._onData);
    this.input.removeListener('end', this._onEnd);
    this.closed = true;
    this.emit('close');
  }

  // Lines as they come; those read before the loop asks are kept for it.
  [Symbol.asyncIterator]() {
    if (!this[kLines]) {
      const lines = [];
      const waiting = [];
      let done = false;
      this[kLines] = { lines, waiting };
      this.on('line', (line) => {
        if (waiting.length > 0) waiting.shift().resolve({ value: line, done: false });
        else {
          lines.push(line);
          // Too much unread: stop reading until the loop catches up.
          if (lines.length >= 1024) this.pause();
        }
      });
      this.on('close', () => {
        done = true;
        while (waiting.length > 0) waiting.shift().resolve({ value: undefined, done: true });
      });
      const rl = this;
      this[kLines].iterator = {
        next() {
          if (lines.length > 0) {
            const value = lines.shift();
            if (lines.length === 0 && rl.paused && !rl.closed) rl.resume();
            return Promise.resolve({ value, done: false });
          }
          if (done) return Promise.resolve({ value: undefined, done: true });
          return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
        },
        return() {
          rl.close();
          return Promise.resolve({ value: undefined, done: true });
        },
        [Symbol.asyncIterator]() {
          return this;
        },
      };
    }
    return this[kLines].iterator;
  }
}

function createInterface(input, output, completer, terminal) {
  return new Interface(input, output, completer, terminal);
}

// Cursor control for terminals: ANSI escape sequences.
const CSI = '\x1b[';

function done(stream, data, callback) {
  if (!stream) {
    if (typeof callback === 'function') process.nextTick(callback, null);
    return true;
  }
  return stream.write(data, callback);
}

function cursorTo(stream, x, y, callback) {
  if (typeof y === 'function') [callback, y] = [y, undefined];
  if (Number.isNaN(x) || Number.isNaN(y)) throw new codes.ERR_INVALID_ARG_VALUE('x', x);
  if (typeof x !== 'number') return done(null, '', callback);
  return done(stream, typeof y !== 'number' ? `${CSI}${x + 1}G` : `${CSI}${y + 1};${x + 1}H`, callback);
}

function moveCursor(stream, dx, dy, callback) {
  let data = '';
  if (dx < 0) data += `${CSI}${-dx}D`;
  else if (dx > 0) data += `${CSI}${dx}C`;
  if (dy < 0) data += `${CSI}${-dy}A`;
  else if (dy > 0) data += `${CSI}${dy}B`;
  return done(data ? stream : null, data, callback);
}

function clearLine(stream, dir, callback) {
  const code = dir < 0 ? `${CSI}1K` : dir > 0 ? `${CSI}0K` : `${CSI}2K`;
  return done(stream, code, callback);
}

function clearScreenDown(stream, callback) {
  return done(stream, `${CSI}0J`, callback);
}

module.exports = {
  Interface,
  createInterface,
  cursorTo,
  moveCursor,
  clearLine,
  clearScreenDown,
};
