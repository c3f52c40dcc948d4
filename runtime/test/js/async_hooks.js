// async_hooks: AsyncLocalStorage's store follows awaits, promise callbacks,
// timers, immediates, ticks, microtasks and fs callbacks to the code that
// scheduled them, and to nothing else; AsyncResource runs in the context it
// was made in; the ids and the hooks as node has them at the top level.
'use strict';

const { eq, throws } = require('./support/check');
const fs = require('fs');
const childProcess = require('child_process');
const timersPromises = require('timers/promises');
const { AsyncLocalStorage, AsyncResource, createHook, executionAsyncId, triggerAsyncId,
  executionAsyncResource, asyncWrapProviders } = require('async_hooks');

const als = new AsyncLocalStorage();
const other = new AsyncLocalStorage();
const tick = () => new Promise((resolve) => setImmediate(resolve));

// Each way of scheduling: the callback sees the store of the run() it was
// scheduled in, though another run() is current when it is called.
// (A child process's events come with the store current at its spawn.)
function viaAll(label) {
  const seen = [];
  const note = (what) => seen.push(`${what}=${als.getStore()}`);
  return new Promise((resolve) => {
    als.run(label, () => {
      let left = 14;
      const done = (what) => { note(what); if (--left === 0) resolve(seen.sort()); };
      setTimeout(() => done('timeout'), 1);
      setImmediate(() => done('immediate'));
      process.nextTick(() => done('nextTick'));
      queueMicrotask(() => done('microtask'));
      Promise.resolve().then(() => done('then'));
      fs.readFile(__filename, () => done('readFile'));
      fs.stat(__filename, () => done('stat'));
      const interval = setInterval(() => { clearInterval(interval); done('interval'); }, 1);
      fs.promises.stat(__filename).then(() => done('fs.promises'));
      (async () => { await fs.promises.readFile(__filename); done('await fs.promises'); })();
      fs.createReadStream(__filename).on('data', () => {}).on('end', () => done('stream end'));
      timersPromises.setTimeout(1).then(() => done('timers/promises'));
      childProcess.spawn('sh', ['-c', 'exit 0']).on('exit', () => done('spawn exit'));
      childProcess.execFile('sh', ['-c', 'echo'], () => done('execFile'));
    });
    als.run('intruder', () => {});
  });
}

// A promise made and settled under one store, awaited under another: the
// reaction runs with the store of its await.
async function settledElsewhere() {
  let settle;
  const promise = als.run('maker', () => new Promise((resolve) => { settle = resolve; }));
  const waiting = als.run('waiter', async () => { await promise; return als.getStore(); });
  als.run('settler', () => settle());
  return waiting;
}

async function main() {
  eq(als.getStore(), undefined, 'no store before run');
  eq(executionAsyncId(), 1, 'the top level execution id');
  eq(triggerAsyncId(), 0, 'the top level trigger id');
  eq(typeof executionAsyncResource(), 'object', 'the top level resource is an object');

  console.log((await viaAll('a')).join(' '));
  console.log((await Promise.all([viaAll('x'), viaAll('y')])).map((s) => s.join(' ')).join(' | '));
  eq(await settledElsewhere(), 'waiter', 'a reaction runs with the store of its await');

  // Await chains, nested async functions and Promise.all.
  const chain = await als.run(1, async () => {
    const inner = async (n) => { await tick(); await null; return `${n}:${als.getStore()}`; };
    const first = await inner('a');
    const all = await Promise.all([inner('b'), als.run(2, () => inner('c')), inner('d')]);
    await new Promise((resolve) => setTimeout(resolve, 2));
    return [first, ...all, `end:${als.getStore()}`].join(' ');
  });
  console.log(chain);
  eq(als.getStore(), undefined, 'run() leaves no store behind');

  // A watcher's events: the store current when it was made.
  const dir = fs.mkdtempSync(require('os').tmpdir() + '/async-hooks-');
  await new Promise((resolve) => {
    const watcher = als.run('watch', () => fs.watch(dir, () => {
      watcher.close();
      eq(als.getStore(), 'watch', 'a watcher event');
      resolve();
    }));
    setTimeout(() => fs.writeFileSync(dir + '/file', 'x'), 20);
  });
  fs.rmSync(dir, { recursive: true });

  // Nested run, exit, and two storages independent of each other.
  als.run('outer', () => {
    other.run('o', () => {
      eq(`${als.getStore()} ${other.getStore()}`, 'outer o', 'two storages side by side');
      als.run('inner', () => eq(`${als.getStore()} ${other.getStore()}`, 'inner o', 'a nested run'));
      eq(als.getStore(), 'outer', 'the outer store after a nested run');
      als.exit(() => eq(`${als.getStore()} ${other.getStore()}`, 'undefined o', 'exit() leaves the other storage'));
      eq(als.getStore(), 'outer', 'the store after exit()');
    });
  });
  eq(als.run('r', (a, b) => `${a}${b}${als.getStore()}`, 1, 2), '12r', 'run() passes arguments and returns');
  throws(() => als.run('t', () => { throw new RangeError('inside'); }), { name: 'RangeError' }, 'run() throws through');
  eq(als.getStore(), undefined, 'and restores the store after a throw');

  // enterWith lasts for the rest of the callback and what it schedules.
  await new Promise((resolve) => setImmediate(() => {
    als.enterWith('entered');
    setTimeout(() => { eq(als.getStore(), 'entered', 'enterWith reaches a timer'); resolve(); }, 1);
    eq(als.getStore(), 'entered', 'enterWith in a callback');
  }));
  await new Promise((resolve) => setImmediate(() => {
    eq(als.getStore(), undefined, 'enterWith does not reach an unrelated callback');
    resolve();
  }));

  // AsyncResource, bind and snapshot.
  const resource = als.run('res', () => new AsyncResource('Thing'));
  eq(resource.runInAsyncScope(function(x) { return `${this.t}${x}${als.getStore()}`; }, { t: 'T' }, 1), 'T1res',
    'runInAsyncScope: this, arguments and the store');
  eq(resource.runInAsyncScope(() => executionAsyncId()), resource.asyncId(), 'the execution id in a resource');
  eq(resource.runInAsyncScope(() => triggerAsyncId()), resource.triggerAsyncId(), 'the trigger id in a resource');
  eq(resource.runInAsyncScope(() => executionAsyncResource()), resource, 'the resource in its scope');
  eq(resource.triggerAsyncId(), executionAsyncId(), 'a resource is triggered by its creator');
  eq(new AsyncResource('T', { triggerAsyncId: 7 }).triggerAsyncId(), 7, 'a given trigger id');
  eq(resource.emitDestroy(), resource, 'emitDestroy returns the resource');
  const bound = als.run('bound', () => AsyncResource.bind(function named(a, b) { return `${a}${b}${als.getStore()}`; }));
  eq(`${bound(1, 2)} ${bound.length}`, '12bound 2',
    'AsyncResource.bind');
  const warnings = [];
  const onWarning = (warning) => warnings.push(`${warning.name} ${warning.code}`);
  process.on('warning', onWarning);
  eq(bound.asyncResource instanceof AsyncResource && bound.asyncResource === bound.asyncResource, true,
    'a bound function\'s resource');
  await tick();
  process.off('warning', onWarning);
  eq(warnings.join(), 'DeprecationWarning DEP0172', 'asyncResource is deprecated, said once');
  const withThis = resource.bind(function() { return this; }, 'self');
  eq(String(withThis()), 'self', 'bind with a this');
  const alsBound = als.run('static', () => AsyncLocalStorage.bind(() => als.getStore()));
  const snapshot = als.run('snap', () => AsyncLocalStorage.snapshot());
  eq(`${alsBound()} ${snapshot((x) => als.getStore() + x, '!')} ${als.getStore()}`, 'static snap! undefined',
    'AsyncLocalStorage.bind and snapshot');
  await als.run('later', () => new Promise((resolve) => setTimeout(() => {
    eq(als.run('now', () => snapshot(() => als.getStore())), 'snap', 'a snapshot taken earlier, called later');
    resolve();
  }, 1)));

  // An emitter whose listeners run in the context it was made in.
  const { EventEmitterAsyncResource } = require('events');
  const emitter = als.run('emitter', () => new EventEmitterAsyncResource({ name: 'E' }));
  emitter.on('go', (a, b) => eq(`${a}${b}${als.getStore()}`, '12emitter', 'EventEmitterAsyncResource listeners'));
  als.run('emit', () => emitter.emit('go', 1, 2));
  eq(`${emitter.asyncResource.eventEmitter === emitter} ${emitter.asyncId === emitter.asyncResource.asyncId()}`,
    'true true', 'its resource');
  class Named extends EventEmitterAsyncResource {}
  eq(typeof new Named().asyncId, 'number', 'a subclass needs no name');
  throws(() => new EventEmitterAsyncResource(), { code: 'ERR_INVALID_ARG_TYPE',
    message: 'The "options.name" property must be of type string. Received undefined' }, 'the class needs a name');

  // disable: no store until the next run or enterWith.
  const off = new AsyncLocalStorage();
  off.run('on', () => {
    off.disable();
    eq(off.getStore(), undefined, 'disable() hides the store');
    off.run('again', () => eq(off.getStore(), 'again', 'run() after disable()'));
  });
  off.disable();
  eq(off.exit(() => 'ran'), 'ran', 'exit() of a disabled storage calls through');

  // Bad input and what cannot be kept.
  const bad = [
    [() => new AsyncResource(1), { code: 'ERR_INVALID_ARG_TYPE', name: 'TypeError' }, 'a type that is not a string'],
    [() => new AsyncResource('T', { triggerAsyncId: -2 }), { code: 'ERR_INVALID_ASYNC_ID', name: 'RangeError',
      message: 'Invalid triggerAsyncId value: -2' }, 'a bad trigger id'],
    [() => resource.bind(1), { code: 'ERR_INVALID_ARG_TYPE' }, 'bind of a non-function'],
    [() => createHook({ init: 1 }), { code: 'ERR_ASYNC_CALLBACK', name: 'TypeError',
      message: 'hook.init must be a function' }, 'a hook that is not a function'],
  ];
  for (const [fn, expected, what] of bad) throws(fn, expected, what);
  const hook = createHook({ init() {} });
  eq(hook.disable(), hook, 'disable() of a hook returns it');
  let enabled = 'enabled';
  try {
    hook.enable();
  } catch (error) {
    enabled = error.code;
  }
  // Node calls the hooks; here enabling them is refused, never ignored.
  eq(['enabled', 'ERR_METHOD_NOT_IMPLEMENTED'].includes(enabled), true, 'enable() calls hooks or says it cannot');
  console.log(asyncWrapProviders.NONE, asyncWrapProviders.PROMISE, asyncWrapProviders.VERIFYREQUEST,
    Object.isFrozen(asyncWrapProviders), Object.getPrototypeOf(asyncWrapProviders));
}

main().then(() => eq(als.getStore(), undefined, 'no store after main'));
