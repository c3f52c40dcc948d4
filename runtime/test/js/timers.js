// Timers, immediates, process.nextTick and promise jobs run in Node's order;
// Timeout objects; beforeExit.
const { eq } = require('./support/check');

const log = [];
// Inside a timer callback the order is fixed: ticks, then promise jobs, then
// immediates (check phase), then the next timers.
setTimeout(() => {
  setTimeout(() => {
    log.push('t0');
    process.nextTick(() => log.push('t0-tick'));
    Promise.resolve().then(() => log.push('t0-micro'));
    setTimeout(check_order, 1);
  }, 0);
  setImmediate(() => { log.push('imm1'); process.nextTick(() => log.push('imm1-tick')); Promise.resolve().then(() => log.push('imm1-micro')); });
  setImmediate(() => log.push('imm2'));
  Promise.resolve().then(() => { log.push('micro1'); process.nextTick(() => log.push('micro1-tick')); Promise.resolve().then(() => log.push('micro1-micro')); });
  process.nextTick(() => { log.push('tick1'); Promise.resolve().then(() => log.push('tick1-micro')); process.nextTick(() => log.push('tick1-tick')); });
  process.nextTick((a, b) => log.push('tick2 ' + a + b), 'x', 'y');
  queueMicrotask(() => log.push('qm'));
  log.push('sync');
}, 1);
function check_order() {
  eq(log.join(' '),
    'sync tick1 tick2 xy tick1-tick micro1 qm tick1-micro micro1-micro micro1-tick imm1 imm1-tick imm1-micro imm2 t0 t0-tick t0-micro',
    'order of ticks, promise jobs, immediates and timers');
}

const t = setTimeout(() => {}, 100000);
eq(t.hasRef(), true, 'a timer keeps the run going');
eq(t.unref(), t, 'unref returns the timer');
eq(t.hasRef(), false, 'an unref\'d timer does not');
eq(typeof +t, 'number', 'a timer converts to its id');
const i = setInterval(() => eq(true, false, 'a cleared interval runs'), 1);
clearInterval(+i);

const start = Date.now();
const late = setTimeout(() => eq(Date.now() - start >= 70, true, 'refresh restarts the delay'), 50);
setTimeout(() => late.refresh(), 30);

let rounds = 0;
process.on('beforeExit', (code) => {
  eq(code, 0, 'beforeExit gets the exit code');
  if (rounds++ === 0) setTimeout(() => eq(rounds, 1, 'a timer set in beforeExit runs'), 1);
});
