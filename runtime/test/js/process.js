// What process tells about the running process: hrtime, uptime, memoryUsage,
// pid and ppid, kill, and signal events.
const { eq, throws } = require('./support/check');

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

// process.env keeps strings only; a symbol value cannot become one.
process.env.NORV_TEST_NUMBER = 42;
process.env.NORV_TEST_UNDEFINED = undefined;
eq(process.env.NORV_TEST_NUMBER, '42', 'env coerces numbers');
eq(process.env.NORV_TEST_UNDEFINED, 'undefined', 'env coerces undefined');
Object.defineProperty(process.env, 'NORV_TEST_DEFINED', { value: true, writable: true, enumerable: true, configurable: true });
eq(process.env.NORV_TEST_DEFINED, 'true', 'env coerces defined values');
delete process.env.NORV_TEST_NUMBER;
eq('NORV_TEST_NUMBER' in process.env, false, 'env delete');
throws(() => { process.env.NORV_TEST_SYMBOL = Symbol('s'); }, { name: 'TypeError' }, 'env refuses a symbol');
eq(Object.keys(process.env).includes('NORV_TEST_DEFINED'), true, 'env keys');

// chdir and cwd; Node's error for a folder that is not there.
const start = process.cwd();
process.chdir('..');
eq(process.cwd() === start.replace(/[\\/][^\\/]+$/, ''), true, 'chdir moves cwd');
process.chdir(start);
eq(process.cwd(), start, 'chdir back');
throws(() => process.chdir('./no-such-folder'), { code: 'ENOENT', syscall: 'chdir', errno: -2, dest: './no-such-folder',
  path: start, message: `ENOENT: no such file or directory, chdir '${start}' -> './no-such-folder'` }, 'chdir error');
throws(() => process.chdir(1), { code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "directory" argument must be of type string. Received type number (1)' }, 'chdir takes a string');

// umask: the old mask back; a number or an octal string.
const mask = process.umask(0o27);
eq(process.umask('022'), 0o27, 'umask returns the old mask');
eq(process.umask(mask), 0o22, 'umask takes an octal string');
throws(() => process.umask('9'), { code: 'ERR_INVALID_ARG_VALUE' }, 'umask refuses a non-octal string');

const cpu = process.cpuUsage();
eq(Object.keys(cpu).join() + ' ' + (cpu.user > 0 && cpu.system >= 0), 'user,system true', 'cpuUsage fields');
const since = process.cpuUsage(cpu);
eq(since.user >= 0 && since.user <= cpu.user, true, 'cpuUsage since a previous value');
throws(() => process.cpuUsage({ user: 'x', system: 0 }), { code: 'ERR_INVALID_ARG_TYPE' }, 'cpuUsage checks the previous value');

eq(process.versions.node.split('.')[0], '20', 'versions.node names the Node API level');
eq(process.version, 'v' + process.versions.node, 'version');
eq(process.release.name, 'node', 'release.name');
eq(/^([\\/]|[A-Za-z]:[\\/])/.test(process.execPath), true, 'execPath is absolute');
eq(process.arch, require('os').arch(), 'arch as os.arch()');
eq(['x64', 'ia32', 'arm64', 'arm'].includes(process.arch), true, 'arch is a processor Node names');
eq(typeof process.title, 'string', 'title');

// Warnings reach listeners on a later tick, after what runs now.
const warnings = [];
process.on('warning', (w) => warnings.push(`${w.name}/${w.message}/${w.code}`));
process.emitWarning('plain');
process.emitWarning('old', 'DeprecationWarning', 'DEP0999');
process.emitWarning('typed', { type: 'CustomWarning', code: 'C1', detail: 'more' });
process.emitWarning(new RangeError('an error'));
warnings.push('sync');
setImmediate(() => eq(warnings.join(), 'sync,Warning/plain/undefined,DeprecationWarning/old/DEP0999,' +
  'CustomWarning/typed/C1,RangeError/an error/undefined', 'warning events'));
throws(() => process.emitWarning(1), { code: 'ERR_INVALID_ARG_TYPE' }, 'a warning is a string or an Error');

eq(Array.isArray(process.execArgv) && process.execArgv.length, 0, 'process.execArgv: no options');
eq(typeof process.config.variables.napi_build_version, 'string', 'process.config.variables');
eq(process.config.target_defaults.default_configuration, 'Release', 'process.config.target_defaults');
eq(Object.isFrozen(process.config) && Object.isFrozen(process.config.variables), true, 'process.config is frozen');
for (const name of ['getuid', 'geteuid', 'getgid', 'getegid']) {
  eq(typeof process[name], process.platform === 'win32' ? 'undefined' : 'function', `process.${name}`);
  if (process[name]) eq(Number.isInteger(process[name]()) && process[name]() >= 0, true, `process.${name}()`);
}
if (process.getuid) eq(process.getuid(), require('os').userInfo().uid, 'getuid is the user\'s');

// What keeps the loop going, named as Node names it.
{
  const active = () => process.getActiveResourcesInfo().filter((name) => name !== 'TTYWrap' && name !== 'PipeWrap');
  const before = active();
  const timer = setTimeout(() => {}, 1000);
  const unreferenced = setTimeout(() => {}, 1000);
  unreferenced.unref();
  const immediate = setImmediate(() => {});
  require('fs').stat(require('os').tmpdir(), () => {});
  const after = active();
  const added = (name) => after.filter((n) => n === name).length - before.filter((n) => n === name).length;
  eq(['FSReqCallback', 'Timeout', 'Immediate'].map(added).join(), '1,1,1',
     'getActiveResourcesInfo: the request, the referenced timer, the immediate');
  eq(after.indexOf('FSReqCallback') < after.indexOf('Timeout') && after.indexOf('Timeout') < after.indexOf('Immediate'),
     true, 'requests first, then timers, then immediates');
  clearTimeout(timer);
  clearTimeout(unreferenced);
  clearImmediate(immediate);
}
