// exit code: 3
// What a script does to globals and prototypes does not change what the
// runtime does: process events, exit codes, timers, console and require.
const { eq } = require('./support/check');
const realProcess = process;
const log = console.log;

for (const name of ['exports', 'fn', 'once', 'PATH', 'main']) {
  Object.defineProperty(Object.prototype, name, {
    set() { throw new Error('setter ' + name + ' called'); },
    configurable: true,
  });
}
Array.prototype.splice = null;
Array.prototype.slice = null;
globalThis.Promise = function Promise() { throw new Error('replaced Promise called'); };
globalThis.Symbol = undefined;
const RealError = Error;
globalThis.Error = function Error() { return { replaced: true }; };

let onceCalls = 0;
realProcess.once('tick', () => onceCalls++);
realProcess.emit('tick');
realProcess.emit('tick');
eq(onceCalls, 1, 'a once listener runs once');
const f = () => {};
realProcess.on('y', f);
realProcess.on('y', f);
realProcess.off('y', f);
eq(realProcess.listenerCount('y'), 1, 'off removes one instance');
eq(require('./fixtures/plain_module').loaded, 'plain module', 'require builds its module objects');
eq(typeof realProcess.env.PATH, 'string', 'process.env is built');

realProcess.on('exit', (code) => log('exit event', code));
globalThis.process = 1;
const t = setTimeout(() => {
  log('timer ran');
  setImmediate(() => {
    log('immediate ran');
    realProcess.exitCode = 3;
  });
}, 1);
log(typeof t.ref, String(+t > 0));
(async () => {
  await null;
  log('async function ran');
})();
log('console still prints %s and %d', 'strings', 42, { a: [1, { b: 2 }] });
