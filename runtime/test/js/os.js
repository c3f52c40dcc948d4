// os and tty: values that differ between machines are checked for their shape
// and against each other, not printed.
const { eq, throws } = require('./support/check');
const os = require('os');
const tty = require('tty');

eq(os.EOL, process.platform === 'win32' ? '\r\n' : '\n', 'EOL');
eq(os.platform(), process.platform, 'platform');
eq(['x64', 'ia32', 'arm64', 'arm'].includes(os.arch()), true, 'arch');
eq(os.endianness(), 'LE', 'endianness');
eq(os.type(), { linux: 'Linux', win32: 'Windows_NT', darwin: 'Darwin' }[process.platform], 'type');
eq(typeof os.release() === 'string' && os.release().length > 0, true, 'release');
eq(typeof os.version(), 'string', 'version');
eq(typeof os.machine(), 'string', 'machine');
eq(typeof os.hostname() === 'string' && os.hostname().length > 0, true, 'hostname');
eq(os.homedir(), process.env.HOME || os.userInfo().homedir, 'homedir');

const tmp = process.env.TMPDIR;
process.env.TMPDIR = '/some/where/';
eq(os.tmpdir(), '/some/where', 'tmpdir from TMPDIR without its trailing slash');
if (tmp === undefined) delete process.env.TMPDIR;
else process.env.TMPDIR = tmp;

const cpus = os.cpus();
eq(Array.isArray(cpus) && cpus.length > 0, true, 'cpus');
eq(JSON.stringify(Object.keys(cpus[0])), '["model","speed","times"]', 'cpu keys');
eq(JSON.stringify(Object.keys(cpus[0].times)), '["user","nice","sys","idle","irq"]', 'cpu times keys');
eq(os.availableParallelism() >= 1, true, 'availableParallelism');
eq(os.totalmem() > os.freemem() && os.freemem() > 0, true, 'totalmem and freemem');
eq(os.uptime() > 0, true, 'uptime');
eq(os.loadavg().length === 3 && os.loadavg().every((n) => typeof n === 'number'), true, 'loadavg');

const user = os.userInfo();
eq(JSON.stringify(Object.keys(user)), '["uid","gid","username","homedir","shell"]', 'userInfo keys');
eq(typeof user.uid === 'number' && typeof user.username === 'string', true, 'userInfo types');
eq(Buffer.isBuffer(os.userInfo({ encoding: 'buffer' }).username), true, 'userInfo as buffers');

const interfaces = os.networkInterfaces();
const loopback = Object.values(interfaces).flat().find((a) => a.internal && a.family === 'IPv4');
if (loopback) {
  eq(JSON.stringify(loopback), '{"address":"127.0.0.1","netmask":"255.0.0.0","family":"IPv4",' +
     '"mac":"00:00:00:00:00:00","internal":true,"cidr":"127.0.0.1/8"}', 'loopback interface');
}

const { signals, errno, priority } = os.constants;
eq(`${signals.SIGINT} ${signals.SIGTERM} ${signals.SIGKILL}`, '2 15 9', 'signal numbers');
eq(Object.getPrototypeOf(signals), null, 'signals has no prototype');
eq(Object.keys(signals).slice(0, 4).join(), 'SIGHUP,SIGINT,SIGQUIT,SIGILL', 'signals in Node\'s order');
eq(errno.ENOENT, 2, 'errno.ENOENT');
eq(Object.keys(errno).length > 70, true, 'errno names');
eq(priority.PRIORITY_HIGHEST, -20, 'priority constants');
eq(typeof os.getPriority(), 'number', 'getPriority');
throws(() => os.setPriority(0, 100), { code: 'ERR_OUT_OF_RANGE', name: 'RangeError' }, 'setPriority range');

// tty: the test's own output is a pipe here, under norv and node alike.
eq(tty.isatty(1), false, 'isatty of a pipe');
eq(tty.isatty(-1), false, 'isatty of a negative fd');
eq(tty.isatty(1.5), false, 'isatty of a fraction');
eq(typeof tty.ReadStream === 'function' && typeof tty.WriteStream === 'function', true, 'tty streams');
