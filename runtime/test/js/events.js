// events: listener order and once semantics, removal events, the 'error' rules, leak
// warnings, and the promise/async-iterator helpers.
'use strict';
const EventEmitter = require('events');
const { once, on, errorMonitor } = EventEmitter;

const log = [];
const e = new EventEmitter();
e.on('newListener', (type) => log.push(`new:${String(type)}`));
e.on('removeListener', (type) => log.push(`removed:${String(type)}`));
const a = () => log.push('a');
const b = (x, y) => log.push(`b${x}${y}`);
e.on('x', a);
e.prependListener('x', b);
e.once('x', () => log.push('once'));
e.prependOnceListener('x', () => log.push('ponce'));
console.log(e.emit('x', 1, 2), e.emit('x', 3, 4), e.emit('nothing'));
console.log(log.join(' '));
console.log(e.listenerCount('x'), e.listenerCount('x', a), e.eventNames(), e.listeners('x').length);
e.off('x', a);
e.removeAllListeners('x');
console.log(e.eventNames(), log.slice(-3).join(' '));
console.log(Object.keys(new EventEmitter()), EventEmitter.defaultMaxListeners, EventEmitter.EventEmitter === EventEmitter);

// Removing during emit does not affect the current emit; once listeners show via rawListeners.
const r = new EventEmitter();
const seen = [];
const first = () => { seen.push(1); r.off('t', second); };
const second = () => seen.push(2);
r.on('t', first).on('t', second);
r.emit('t');
r.emit('t');
r.once('t', second);
console.log(seen.join(','), r.rawListeners('t')[1].listener === second, r.listeners('t')[1] === second);

// Same listener twice: removal takes the last one added.
const twice = new EventEmitter();
const order = [];
const f1 = () => order.push('f1');
twice.on('z', f1).on('z', () => order.push('mid')).on('z', f1);
twice.removeListener('z', f1);
twice.emit('z');
console.log(order.join(','));

// 'error' without listeners throws; errorMonitor sees it first.
const errs = new EventEmitter();
errs.on(errorMonitor, (err) => console.log('monitor', (err && err.message) || err));
for (const value of [new Error('boom'), 'text', { a: 1 }, undefined]) {
  try {
    errs.emit('error', value);
  } catch (err) {
    console.log(err.name, err.code, err.message, err.context === value);
  }
}

// Leak warning once per event name, with the class name and the limit.
const originalEmitWarning = process.emitWarning;
process.emitWarning = (w) => console.log('warning', w.name, w.message, w.count, String(w.type));
class Noisy extends EventEmitter {}
const n = new Noisy();
n.setMaxListeners(2);
for (let i = 0; i < 4; i++) n.on('data', () => {});
const plain = new EventEmitter();
for (let i = 0; i < 11; i++) plain.on(Symbol.for('s'), () => {});
const unlimited = new EventEmitter().setMaxListeners(0);
for (let i = 0; i < 20; i++) unlimited.on('q', () => {});
process.emitWarning = originalEmitWarning;
console.log(n.getMaxListeners(), unlimited.getMaxListeners());

for (const bad of [() => e.on('x', 1), () => e.setMaxListeners(-1), () => e.setMaxListeners('3'),
  () => { EventEmitter.defaultMaxListeners = -2; }, () => e.removeListener('x', null)]) {
  try {
    bad();
    console.log('no error');
  } catch (err) {
    console.log(err.name, err.code, err.message);
  }
}

// Subclassing in the old style with call() and in the class style.
function Legacy() { EventEmitter.call(this); }
Object.setPrototypeOf(Legacy.prototype, EventEmitter.prototype);
const legacy = new Legacy();
legacy.on('ok', (v) => console.log('legacy', v));
legacy.emit('ok', 7);

(async () => {
  const p = new EventEmitter();
  setTimeout(() => p.emit('ready', 1, 2), 1);
  console.log('once', await once(p, 'ready'));
  setTimeout(() => p.emit('error', new Error('failed')), 1);
  try {
    await once(p, 'ready');
  } catch (err) {
    console.log('once rejected', err.message, p.listenerCount('error'), p.listenerCount('ready'));
  }
  const it = on(p, 'tick');
  setTimeout(() => { p.emit('tick', 'a'); p.emit('tick', 'b'); p.emit('tick', 'c'); }, 1);
  const got = [];
  for await (const [v] of it) {
    got.push(v);
    if (got.length === 3) break;
  }
  console.log('on', got, p.listenerCount('tick'));

  const capture = new EventEmitter({ captureRejections: true });
  capture.on('error', (err) => console.log('captured', err.message));
  capture.on('go', async () => { throw new Error('async failure'); });
  capture.emit('go');
})();

// addAbortListener and getMaxListeners, with a stand-in for AbortSignal.
const signal = {
  aborted: false,
  listeners: [],
  addEventListener(type, fn) { this.listeners.push(fn); },
  removeEventListener(type, fn) { this.listeners = this.listeners.filter((l) => l !== fn); },
};
const disposable = EventEmitter.addAbortListener(signal, () => console.log('abort listener ran'));
console.log(signal.listeners.length, EventEmitter.getMaxListeners(n));
signal.listeners[0]();
const dispose = Object.getOwnPropertySymbols(disposable)[0];
disposable[dispose]();
console.log(signal.listeners.length);
try {
  EventEmitter.addAbortListener(undefined, () => {});
} catch (err) {
  console.log(err.code, err.message);
}
