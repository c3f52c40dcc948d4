// readline over streams: line events, line ends, async iteration, question.
const { eq, throws } = require('./support/check');
const readline = require('readline');
const readlinePromises = require('node:readline/promises');
const { PassThrough, Readable } = require('stream');

function collect(stream) {
  const parts = [];
  stream.on('data', (d) => parts.push(String(d)));
  return parts;
}

async function main() {
  // Every kind of line end, a line split across chunks, a last line without one.
  {
    const input = new PassThrough();
    const rl = readline.createInterface({ input });
    const lines = [];
    rl.on('line', (line) => lines.push(line));
    const closed = new Promise((resolve) => rl.on('close', resolve));
    input.write('one\ntw');
    input.write('o\r\nthree\rfour\r');
    input.write('\nfive\n\nsi');
    input.end(Buffer.from('x \u00e9'));
    await closed;
    eq(JSON.stringify(lines), '["one","two","three","four","five","","six \u00e9"]', 'line events and line ends');
  }

  // A character cut between two chunks.
  {
    const input = new PassThrough();
    const rl = readline.createInterface({ input });
    const lines = [];
    rl.on('line', (line) => lines.push(line));
    const bytes = Buffer.from('caf\u00e9\n');
    input.write(bytes.subarray(0, 4));
    input.end(bytes.subarray(4));
    await new Promise((resolve) => rl.on('close', resolve));
    eq(lines[0], 'caf\u00e9', 'UTF-8 split across chunks');
  }

  // Async iteration, lines that came before the loop included.
  {
    const rl = readline.createInterface({ input: Readable.from(['a\nb\n', 'c\nd']) });
    const seen = [];
    for await (const line of rl) seen.push(line);
    eq(seen.join(','), 'a,b,c,d', 'for await over the lines');
  }

  // Breaking out of the loop closes the interface.
  {
    const rl = readline.createInterface({ input: Readable.from(['1\n2\n3\n']) });
    let closed = false;
    rl.on('close', () => { closed = true; });
    for await (const line of rl) if (line === '1') break;
    eq(closed, true, 'break closes the interface');
  }

  // question: the query on the output, the answer to the callback, not a line event.
  {
    const input = new PassThrough();
    const output = new PassThrough();
    const written = collect(output);
    const rl = readline.createInterface({ input, output, terminal: false });
    const lines = [];
    rl.on('line', (line) => lines.push(line));
    const answer = await new Promise((resolve) => {
      rl.question('Name? ', resolve);
      input.write('Ada\nnext\n');
    });
    await new Promise((resolve) => setImmediate(resolve));
    eq(answer, 'Ada', 'question answer');
    eq(lines.join(), 'next', 'the answer is not a line event');
    rl.setPrompt('$ ');
    eq(rl.getPrompt(), '$ ', 'getPrompt');
    rl.prompt();
    await new Promise((resolve) => setImmediate(resolve));
    eq(written.join(''), 'Name? $ ', 'question and prompt write to the output');
    rl.close();
    throws(() => rl.question('again', () => {}), { code: 'ERR_USE_AFTER_CLOSE', message: 'readline was closed' },
      'question after close');
  }

  // readline/promises: question returns a promise; rl.write feeds a line.
  {
    const input = new PassThrough();
    const rl = readlinePromises.createInterface({ input, output: new PassThrough() });
    const pending = rl.question('Age? ');
    rl.write('42\n');
    eq(await pending, '42', 'promises question');
    rl.close();
    let error;
    try {
      await rl.question('more? ');
    } catch (e) {
      error = e;
    }
    eq(error && error.code, 'ERR_USE_AFTER_CLOSE', 'promises question after close rejects');
  }

  // 'close' once, and pause/resume events.
  {
    const input = new PassThrough();
    const rl = readline.createInterface({ input });
    const events = [];
    for (const name of ['pause', 'resume', 'close']) rl.on(name, () => events.push(name));
    rl.pause();
    rl.resume();
    rl.close();
    rl.close();
    eq(events.join(), 'pause,resume,pause,close', 'pause, resume and one close');
    eq(input.isPaused(), true, 'closing pauses the input');
  }

  // Cursor control writes ANSI sequences.
  {
    const output = new PassThrough();
    const written = collect(output);
    readline.cursorTo(output, 3);
    readline.cursorTo(output, 3, 4);
    readline.moveCursor(output, -2, 1);
    readline.moveCursor(output, 5, -6);
    readline.clearLine(output, -1);
    readline.clearLine(output, 0);
    readline.clearLine(output, 1);
    readline.clearScreenDown(output);
    await new Promise((resolve) => setImmediate(resolve));
    eq(JSON.stringify(written.join('')), JSON.stringify('\x1b[4G\x1b[5;4H\x1b[2D\x1b[1B\x1b[5C\x1b[6A\x1b[1K\x1b[2K\x1b[0K\x1b[0J'),
      'cursor control');
  }
}

main();
