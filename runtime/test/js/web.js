// Web globals: EventTarget/Event/CustomEvent dispatch rules, AbortController and
// AbortSignal (abort, timeout, any, reason, throwIfAborted), performance basics,
// and Node's Name: message first line of err.stack with stackTraceLimit and
// prepareStackTrace. Output compared with node.
'use strict';
const { eq, throws } = require('./support/check');

// Dispatch order, once, duplicates, handleEvent objects, stopImmediatePropagation.
const target = new EventTarget();
const seen = [];
const a = (e) => seen.push(`a:${e.type}:${e.target === target}:${e.currentTarget === target}:${e.eventPhase}`);
target.addEventListener('x', a);
target.addEventListener('x', a);
target.addEventListener('x', () => seen.push('once'), { once: true });
target.addEventListener('x', { handleEvent(e) { seen.push(`object:${this !== target}`); } });
target.addEventListener('y', (e) => { seen.push('y1'); e.stopImmediatePropagation(); });
target.addEventListener('y', () => seen.push('y2'));
eq(target.dispatchEvent(new Event('x')), true, 'dispatch returns true when not cancelled');
target.dispatchEvent(new Event('x'));
target.dispatchEvent(new Event('y'));
target.removeEventListener('x', a);
target.dispatchEvent(new Event('x'));
console.log(seen.join(' '));

const cancel = new EventTarget();
cancel.addEventListener('c', (e) => e.preventDefault());
eq(cancel.dispatchEvent(new Event('c', { cancelable: true })), false, 'a cancelled event');
eq(cancel.dispatchEvent(new Event('c')), true, 'preventDefault on an event that is not cancelable');
const ev = new Event('e', { bubbles: true });
console.log(ev.type, ev.bubbles, ev.cancelable, ev.composed, ev.defaultPrevented, ev.eventPhase, ev.target,
  ev.isTrusted, typeof ev.timeStamp, Event.AT_TARGET);
const custom = new CustomEvent('c', { detail: { n: 1 } });
console.log(custom instanceof Event, custom.detail.n, new CustomEvent('d').detail);
throws(() => target.dispatchEvent({ type: 'x' }), { code: 'ERR_INVALID_ARG_TYPE' }, 'dispatch of a non-event');
throws(() => new Event(), { code: 'ERR_MISSING_ARGS' }, 'Event needs a type');

// A listener removed through an aborted signal.
const removal = new AbortController();
let calls = 0;
target.addEventListener('z', () => calls++, { signal: removal.signal });
target.dispatchEvent(new Event('z'));
removal.abort();
target.dispatchEvent(new Event('z'));
eq(calls, 1, 'listener removed by its signal');

// AbortController / AbortSignal.
const ac = new AbortController();
const order = [];
ac.signal.onabort = (e) => order.push(`onabort:${e.type}`);
ac.signal.addEventListener('abort', () => order.push('listener'));
eq(ac.signal.aborted, false, 'not aborted yet');
ac.signal.throwIfAborted();
ac.abort();
ac.abort('again');
console.log(order.join(' '), ac.signal.aborted, ac.signal.reason.name, ac.signal.reason.message,
  ac.signal.reason instanceof DOMException, ac.signal.reason.code);
throws(() => ac.signal.throwIfAborted(), { name: 'AbortError' }, 'throwIfAborted');
const withReason = new AbortController();
withReason.abort(42);
eq(withReason.signal.reason, 42, 'abort reason kept');
eq(AbortSignal.abort('r').reason, 'r', 'AbortSignal.abort');
throws(() => new AbortSignal(), { name: 'TypeError', code: 'ERR_ILLEGAL_CONSTRUCTOR' }, 'no AbortSignal constructor');
const first = new AbortController();
const second = new AbortController();
const any = AbortSignal.any([first.signal, second.signal]);
second.abort('second');
first.abort('first');
eq(any.reason, 'second', 'AbortSignal.any takes the first reason');
eq(AbortSignal.any([AbortSignal.abort('now')]).reason, 'now', 'AbortSignal.any of an aborted signal');
throws(() => AbortSignal.timeout(-1), { code: 'ERR_OUT_OF_RANGE' }, 'timeout range');
const timed = AbortSignal.timeout(10);
timed.addEventListener('abort', () => {
  console.log('timeout', timed.reason.name, timed.reason.message);
});
// A timeout signal does not keep the process alive by itself; this one does.
setTimeout(() => console.log('after timeout', timed.aborted), 50);

// performance.
const t0 = performance.now();
let spin = 0;
for (let i = 0; i < 1e5; i++) spin += i;
const t1 = performance.now();
eq(t1 >= t0 && t0 >= 0 && spin > 0, true, 'performance.now is monotonic from the start');
eq(Math.abs(performance.timeOrigin + t1 - Date.now()) < 1000, true, 'timeOrigin + now is the wall clock');
const mark = performance.mark('m1', { detail: 'd' });
performance.mark('m2');
const measure = performance.measure('m', 'm1', 'm2');
console.log(mark.name, mark.entryType, mark.detail, measure.entryType, measure.duration >= 0,
  performance.getEntriesByType('mark').length, performance.getEntriesByName('m').length);
performance.clearMarks();
eq(performance.getEntriesByType('mark').length, 0, 'clearMarks');
eq(require('perf_hooks').performance, performance, 'perf_hooks exports the global');

// err.stack: "Name: message" then the frames, formatted when first read.
class MyError extends Error {
  constructor(m) {
    super(m);
    this.name = 'MyError';
  }
}
const lines = (e) => e.stack.split('\n');
console.log(lines(new Error('boom'))[0], '|', lines(new MyError('mine'))[0], '|', lines(new RangeError(''))[0]);
console.log(/^ {4}at /.test(lines(new Error('x'))[1]));
try {
  null.x;
} catch (err) {
  console.log(lines(err)[0].startsWith('TypeError: '));
}
const late = new Error('first');
late.message = 'second';
console.log(lines(late)[0]);
const assigned = new Error('x');
assigned.stack = 'custom';
console.log(assigned.stack, Object.keys(assigned).length);
const holder = {};
Error.captureStackTrace(holder);
console.log(lines(holder)[0], /^ {4}at /.test(lines(holder)[1]));
const named = { name: 'Named', message: 'msg' };
Error.captureStackTrace(named);
console.log(lines(named)[0]);
throws(() => Error.captureStackTrace(Object.freeze({})), { name: 'TypeError' }, 'captureStackTrace on a frozen object');

Error.stackTraceLimit = 0;
console.log(JSON.stringify(new Error('none').stack));
Error.stackTraceLimit = 1;
console.log(lines(new Error('one')).length);
Error.stackTraceLimit = 10;

Error.prepareStackTrace = (error, sites) =>
  `${error.message}:${Array.isArray(sites)}:${typeof sites[0].getFileName()}:${typeof sites[0].getLineNumber()}`;
console.log(new Error('prepared').stack);
Error.prepareStackTrace = undefined;
console.log(lines(new Error('plain'))[0]);

// What depd and similar packages do: call sites of captureStackTrace through
// prepareStackTrace, the frames above a function left out, and the limit
// applied to what is left.
console.log(Object.getOwnPropertyDescriptor(Error, 'stackTraceLimit'));
function callSites(above) {
  const holder = {};
  Error.prepareStackTrace = (error, sites) => sites;
  Error.captureStackTrace(holder, above);
  const sites = holder.stack;
  Error.prepareStackTrace = undefined;
  return sites;
}
function caller() { return callSites(); }
function hidden() { return callSites(hidden); }
function outerOfHidden() { return hidden(); }
const site = caller()[1];
console.log(site.getFunctionName(), typeof site.getFileName(), typeof site.getLineNumber());
console.log(outerOfHidden()[0].getFunctionName());
function nest(n, limit) {
  if (n > 0) return nest(n - 1, limit);
  Error.stackTraceLimit = limit;
  const holder = {};
  Error.captureStackTrace(holder, nest);
  Error.stackTraceLimit = 10;
  return holder.stack.split('\n').length - 1;
}
console.log(nest(20, 10), nest(20, 3), nest(3, 50) >= 1);
const printed = new AbortController();
console.log(printed, printed.signal);
