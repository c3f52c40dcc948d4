// stream: the four stream kinds, piping, pipeline and finished with errors,
// Readable.from, async iteration, stream/promises.
'use strict';

const stream = require('stream');
const { Readable, Writable, Duplex, Transform, PassThrough, pipeline, finished } = stream;
const promises = require('stream/promises');

console.log('exports', typeof stream, stream.Stream === stream, require('node:stream') === stream,
  promises === stream.promises, typeof promises.pipeline, typeof promises.finished,
  new PassThrough() instanceof Transform, new Transform() instanceof Duplex, new Duplex() instanceof Readable,
  new Readable() instanceof require('events').EventEmitter);

function collector(label, options = {}) {
  const chunks = [];
  return new Writable({
    ...options,
    write(chunk, encoding, callback) {
      chunks.push(options.objectMode ? chunk : chunk.toString());
      callback();
    },
    final(callback) {
      console.log(label, JSON.stringify(chunks));
      callback();
    },
  });
}

const upper = () => new Transform({
  transform(chunk, encoding, callback) {
    callback(null, chunk.toString().toUpperCase());
  },
});

async function main() {
  // push-based readable, piped through a transform with backpressure.
  let n = 0;
  const counter = new Readable({
    highWaterMark: 2,
    read() {
      n += 1;
      this.push(n <= 5 ? `chunk${n} ` : null);
    },
  });
  await promises.pipeline(counter, upper(), collector('pipeline'));

  // Readable.from over an array and an async generator, object mode.
  await promises.pipeline(Readable.from([1, 2, 3]), collector('from array', { objectMode: true }));
  async function* generate() {
    yield 'a';
    await null;
    yield 'b';
  }
  const items = [];
  for await (const item of Readable.from(generate())) items.push(item);
  console.log('async iteration', items);

  // Events in order: data, end, close; setEncoding gives strings across split characters.
  const events = [];
  const text = new PassThrough();
  text.setEncoding('utf8');
  text.on('data', (d) => events.push(`data:${d}`));
  text.on('end', () => events.push('end'));
  text.on('close', () => events.push('close'));
  const euro = Buffer.from('€');
  text.write(euro.subarray(0, 1));
  text.write(euro.subarray(1));
  text.end('!');
  await promises.finished(text);
  await new Promise((resolve) => setImmediate(resolve));
  console.log('events', events);

  // An error in the middle destroys every stream and reaches the callback once.
  const source = Readable.from(['x', 'y']);
  const failing = new Transform({
    transform(chunk, encoding, callback) {
      callback(new Error('transform failed'));
    },
  });
  const sink = collector('never');
  await new Promise((resolve) => {
    pipeline(source, failing, sink, (err) => {
      console.log('pipeline error', err.message, source.destroyed, failing.destroyed, sink.destroyed);
      resolve();
    });
  });

  // finished reports premature close; writing after end is an error with Node's code.
  const early = new PassThrough();
  await new Promise((resolve) => {
    finished(early, (err) => {
      console.log('finished', err && err.code, err && err.message);
      resolve();
    });
    early.destroy();
  });
  const ended = collector('ended');
  ended.end();
  await new Promise((resolve) => {
    ended.write('late', (err) => {
      console.log('write after end', err.code, err.message);
      resolve();
    });
    ended.on('error', () => {});
  });

  // Duplex with both sides, objectMode and highWaterMark bookkeeping.
  const sent = [];
  const duplex = new Duplex({
    read() {},
    write(chunk, encoding, callback) {
      sent.push(chunk.toString());
      callback();
    },
  });
  duplex.push('from duplex');
  duplex.push(null);
  duplex.end('to duplex');
  let got = '';
  for await (const chunk of duplex) got += chunk;
  console.log('duplex', got, sent, duplex.readableHighWaterMark, duplex.writableHighWaterMark,
    new Readable({ objectMode: true }).readableHighWaterMark, stream.getDefaultHighWaterMark(false));

  // write() returns false past the high-water mark, then 'drain'.
  const slow = new Writable({
    highWaterMark: 3,
    write(chunk, encoding, callback) {
      setImmediate(callback);
    },
  });
  const results = [slow.write('ab'), slow.write('cd')];
  await new Promise((resolve) => slow.once('drain', resolve));
  console.log('backpressure', results, slow.writableLength, slow.writableNeedDrain);

  // Promise pipeline rejects with the first error.
  try {
    await promises.pipeline(Readable.from(['a']), new Writable({
      write(chunk, encoding, callback) {
        callback(new Error('sink failed'));
      },
    }));
  } catch (e) {
    console.log('rejected', e.message);
  }
  const readableError = new Readable({ read() { this.destroy(new Error('read failed')); } });
  readableError.on('error', (e) => console.log('error event', e.message, readableError.destroyed));
  readableError.resume();
  await new Promise((resolve) => readableError.on('close', resolve));
}

main().then(() => console.log('done'));
