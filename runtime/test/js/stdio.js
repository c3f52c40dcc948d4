// process.stdout and process.stderr as streams, in order with console output.
const { eq } = require('./support/check');
const { Writable } = require('stream');

eq(process.stdout instanceof Writable, true, 'stdout is a Writable');
eq(process.stderr instanceof Writable, true, 'stderr is a Writable');
eq(process.stdout === process.stdout, true, 'the same stream each time');
eq(process.stdout.fd + ',' + process.stderr.fd, '1,2', 'descriptors');
// The test's output is captured: not a terminal.
eq(process.stdout.isTTY, undefined, 'a pipe is no TTY');
eq(process.stdout.columns, undefined, 'a pipe has no columns');
eq(process.stdin.fd, 0, 'stdin descriptor');

// Writes go out at once, between the console's lines; their callbacks come later.
const order = [];
console.log('first');
eq(process.stdout.write('second\n', () => order.push('callback 1')), true, 'write returns true');
console.log('third');
process.stdout.write(Buffer.from('fourth\n'), (error) => order.push('callback 2 ' + (error == null)));
process.stdout.write(new Uint8Array([102, 105, 102, 116, 104, 10]));
process.stdout.write('7369787468a', 'hex', () => order.push('callback 3'));
process.stdout.write('\n');
order.push('sync end');
process.nextTick(() => order.push('tick'));
setTimeout(() => {
  eq(order.join(), 'sync end,callback 1,callback 2 true,callback 3,tick', 'write callbacks after the writes');
}, 10);
