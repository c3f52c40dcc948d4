// What process tells about the running process: hrtime, uptime, memoryUsage,
// pid and ppid, kill, and signal events.
const { eq, throws } = require('./check');

const [s, ns] = process.hrtime();
eq(typeof s === 'number' && Number.isInteger(ns) && ns >= 0 && ns < 1e9, true, 'hrtime is [seconds, nanoseconds]');
const d = process.hrtime([s, ns]);
eq(d[0] === 0 && d[1] >= 0, true, 'hrtime(previous) is the time since');
eq(typeof process.hrtime.bigint(), 'bigint', 'hrtime.bigint is a bigint');
const b1 = process.hrtime.bigint();
eq(process.hrtime.bigint() >= b1, true, 'hrtime.bigint does not go back');
throws(() => process.hrtime([1]), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "time" is out of range. It must be 2. Received 1' }, 'hrtime takes two numbers');
throws(() => process.hrtime(1), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' }, 'hrtime takes an array');
const up = process.uptime();
eq(typeof up === 'number' && up >= 0 && up < 60, true, 'uptime in seconds');

const m = process.memoryUsage();
eq(Object.keys(m).join(), 'rss,heapTotal,heapUsed,external,arrayBuffers', 'memoryUsage fields');
eq(m.rss > m.heapUsed && m.heapTotal >= m.heapUsed && m.heapUsed > 0, true, 'memoryUsage sizes');
const keep = new Array(1e6).fill(1.5);
eq(process.memoryUsage().heapUsed - m.heapUsed > 7e6, true, 'heapUsed grows with 8 MB of array');
eq(keep.length, 1e6, 'the array is still there');
eq(process.memoryUsage.rss() > 1e6, true, 'memoryUsage.rss');

eq(Number.isInteger(process.pid) && process.pid > 0, true, 'pid');
eq(Number.isInteger(process.ppid) && process.ppid > 0 && process.ppid !== process.pid, true, 'ppid');
eq(process.kill(process.pid, 0), true, 'kill with 0 checks the process is there');
throws(() => process.kill(process.pid, 'SIGNOPE'), { name: 'TypeError', code: 'ERR_UNKNOWN_SIGNAL',
  message: 'Unknown signal: SIGNOPE' }, 'kill with an unknown signal name');
throws(() => process.kill('one'), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' }, 'kill takes a number');
throws(() => process.kill(2147483646, 'SIGTERM'), { code: 'ESRCH', syscall: 'kill', message: 'kill ESRCH', errno: -3 },
  'kill of a process that is not there');

// A listened signal becomes an event with its name and number; a script that
// listens keeps running.
const got = [];
const give_up = setTimeout(() => eq(got.join(), 'both signals', 'signal events'), 10000);
function received(what) {
  got.push(what);
  if (got.length < 2) return;
  clearTimeout(give_up);
  eq(got.sort().join(), 'SIGINT,SIGUSR2 12', 'signal events');
  setImmediate(() => {
    eq(process.listenerCount('SIGINT'), 0, 'a once listener is gone after its signal');
    process.removeAllListeners('SIGUSR2');
  });
}
process.on('SIGUSR2', (name, number) => received(name + ' ' + number));
process.once('SIGINT', (name) => received(name));
process.kill(process.pid, 'SIGUSR2');
process.kill(process.pid, 'SIGINT');
