// child_process: the sync forms and spawn with pipes, exit codes and signals,
// shells, cwd and env, and Node's errors for a child that does not exist.
const { eq, throws } = require('./support/check');
const cp = require('child_process');
const { EventEmitter } = require('events');

// spawnSync: captured output, status, input, shell, cwd, env.
const sync = cp.spawnSync('sh', ['-c', 'echo out; echo err >&2; exit 3']);
eq(JSON.stringify(Object.keys(sync)), '["status","signal","output","pid","stdout","stderr"]', 'spawnSync result keys');
eq(sync.status, 3, 'spawnSync status');
eq(sync.signal, null, 'spawnSync signal');
eq(sync.output[0], null, 'spawnSync output[0]');
eq(Buffer.isBuffer(sync.stdout) && sync.stdout.toString(), 'out\n', 'spawnSync stdout');
eq(sync.stderr.toString(), 'err\n', 'spawnSync stderr');
eq(typeof sync.pid === 'number' && sync.pid > 0, true, 'spawnSync pid');
eq(cp.spawnSync('cat', { input: 'fed in', encoding: 'utf8' }).stdout, 'fed in', 'spawnSync input and encoding');
eq(cp.spawnSync('pwd', { cwd: '/', encoding: 'utf8' }).stdout, '/\n', 'spawnSync cwd');
eq(cp.spawnSync('echo "$A-$B"', { shell: true, env: { A: 'x', B: 1 }, encoding: 'utf8' }).stdout, 'x-1\n',
   'spawnSync shell and env');
const killed = cp.spawnSync('sh', ['-c', 'kill -9 $$']);
eq(`${killed.status} ${killed.signal}`, 'null SIGKILL', 'spawnSync killed by a signal');
const late = cp.spawnSync('sleep', ['5'], { timeout: 50 });
eq(`${late.error.code} ${late.error.message} ${late.signal}`, 'ETIMEDOUT spawnSync sleep ETIMEDOUT SIGTERM',
   'spawnSync timeout');
eq(cp.spawnSync('sh', ['-c', 'head -c 5000 /dev/zero'], { maxBuffer: 100 }).error.code, 'ENOBUFS',
   'spawnSync maxBuffer');

// A child that does not exist, in every form.
const missing = cp.spawnSync('no-such-program-x', ['a', 'b']);
eq(missing.error.message, 'spawnSync no-such-program-x ENOENT', 'spawnSync ENOENT message');
eq(JSON.stringify(missing.error), '{"errno":-2,"code":"ENOENT","syscall":"spawnSync no-such-program-x",' +
   '"path":"no-such-program-x","spawnargs":["a","b"]}', 'spawnSync ENOENT properties');
eq(`${missing.status} ${missing.signal} ${missing.output} ${missing.pid} ${missing.stdout}`,
   'null null null 0 null', 'spawnSync ENOENT result');
throws(() => cp.execFileSync('no-such-program-x'),
       { code: 'ENOENT', syscall: 'spawnSync no-such-program-x', status: null, pid: 0 }, 'execFileSync ENOENT');

// execSync/execFileSync: stdout back, Node's error on failure.
eq(cp.execSync('echo hi').toString(), 'hi\n', 'execSync');
eq(cp.execFileSync('echo', ['a b', 'c'], { encoding: 'utf8' }), 'a b c\n', 'execFileSync arguments kept whole');
try {
  cp.execSync('echo partial; echo bad >&2; exit 4', { stdio: 'pipe' });
  eq('returned', 'threw', 'execSync failure');
} catch (e) {
  eq(e.message, 'Command failed: echo partial; echo bad >&2; exit 4\nbad\n', 'execSync failure message');
  eq(`${e.status} ${e.signal} ${e.stdout} ${e.stderr.toString()}`, '4 null partial\n bad\n', 'execSync failure fields');
  eq(JSON.stringify(Object.keys(e)), '["status","signal","output","pid","stdout","stderr"]', 'execSync error keys');
}

// Bad arguments.
throws(() => cp.spawn(''), { code: 'ERR_INVALID_ARG_VALUE', message: "The argument 'file' cannot be empty. Received ''" },
       'empty file');
throws(() => cp.spawnSync(5), { code: 'ERR_INVALID_ARG_TYPE', name: 'TypeError' }, 'file not a string');
throws(() => cp.spawn('true', [], { stdio: 'bogus' }), { code: 'ERR_INVALID_ARG_VALUE' }, 'bad stdio');
throws(() => cp.spawn('sleep', ['1']).kill('SIGNOPE'),
       { code: 'ERR_UNKNOWN_SIGNAL', message: 'Unknown signal: SIGNOPE' }, 'unknown signal');

// The asynchronous cases one after another, so that their output keeps one order.
function spawnEvents() {
  return new Promise((resolve) => {
    const events = [];
    const child = cp.spawn('sh', ['-c', 'read line; echo "got $line"; echo warn >&2; exit 5']);
    eq(child instanceof EventEmitter && child instanceof cp.ChildProcess, true, 'ChildProcess is an EventEmitter');
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => events.push(`stderr ${String(d).trim()}`));
    child.on('spawn', () => events.push('spawn'));
    child.on('exit', (code, signal) => events.push(`exit ${code} ${signal}`));
    child.on('close', (code, signal) => {
      events.push(`close ${code} ${signal}`);
      eq(events.join(', '), 'spawn, stderr warn, exit 5 null, close 5 null', 'spawn events');
      eq(out, 'got hello\n', 'stdin to stdout');
      eq(child.exitCode, 5, 'exitCode');
      resolve();
    });
    child.stdin.end('hello\n');
  });
}

function kill() {
  return new Promise((resolve) => {
    const victim = cp.spawn('sleep', ['10']);
    victim.on('exit', (code, signal) => {
      eq(`${code} ${signal} ${victim.killed} ${victim.signalCode}`, 'null SIGTERM true SIGTERM', 'kill()');
      resolve();
    });
    eq(victim.kill(), true, 'kill() returns true');
  });
}

function spawnMissing() {
  return new Promise((resolve) => {
    const nowhere = cp.spawn('no-such-program-x', ['y']);
    eq(nowhere.pid, undefined, 'no pid for a child that did not start');
    nowhere.on('error', (e) => {
      eq(`${e.message} ${e.code} ${e.errno} ${e.syscall} ${e.path} ${JSON.stringify(e.spawnargs)}`,
         'spawn no-such-program-x ENOENT ENOENT -2 spawn no-such-program-x no-such-program-x ["y"]', 'spawn ENOENT');
    });
    nowhere.on('close', (code) => {
      eq(code, -2, 'spawn ENOENT close code');
      resolve();
    });
  });
}

function exec() {
  return new Promise((resolve) => {
    cp.exec('echo "$V"; pwd; exit 0', { cwd: '/', env: { V: 'env value' } }, (err, stdout, stderr) => {
      eq(`${err} ${JSON.stringify(stdout)} ${JSON.stringify(stderr)}`, 'null "env value\\n/\\n" ""', 'exec');
      resolve();
    });
  });
}

function execFileFailure() {
  return new Promise((resolve) => {
    cp.execFile('sh', ['-c', 'echo no >&2; exit 2'], (err, stdout, stderr) => {
      eq(`${err.message}|${err.code}|${err.killed}|${err.signal}|${err.cmd}|${stderr}`,
         'Command failed: sh -c echo no >&2; exit 2\nno\n|2|false|null|sh -c echo no >&2; exit 2|no\n',
         'execFile failure');
      resolve();
    });
  });
}

function execFileTimeout() {
  return new Promise((resolve) => {
    cp.execFile('sleep', ['10'], { timeout: 30 }, (err) => {
      eq(`${err.killed} ${err.signal} ${err.code}`, 'true SIGTERM null', 'execFile timeout');
      resolve();
    });
  });
}

async function promisified() {
  const { stdout } = await require('util').promisify(cp.exec)('echo promised');
  eq(stdout, 'promised\n', 'promisified exec');
}

(async () => {
  for (const step of [spawnEvents, kill, spawnMissing, exec, execFileFailure, execFileTimeout, promisified]) {
    await step();
  }
})();
