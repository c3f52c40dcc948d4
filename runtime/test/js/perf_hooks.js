// perf_hooks: marks and measures on the timeline, observers, timerify, and the
// histograms, whose buckets and percentiles must come out as node's.
'use strict';

const { eq, throws } = require('./support/check');
const { performance, PerformanceEntry, PerformanceMark, PerformanceMeasure, PerformanceObserver,
  createHistogram, monitorEventLoopDelay, constants } = require('perf_hooks');

// Marks and measures at fixed times, so that every number can be printed.
const a = performance.mark('a', { startTime: 10, detail: { n: [1] } });
performance.mark('b', { startTime: 25 });
performance.mark('a', { startTime: 30 });
console.log(JSON.stringify(a), a instanceof PerformanceMark && a instanceof PerformanceEntry, Object.keys(a).length);
const measures = [
  ['marks', 'a', 'b'], ['start only', { start: 'b', end: 40 }], ['start and duration', { start: 5, duration: 7 }],
  ['end and duration', { end: 'b', duration: 5 }], ['numbers', { start: 1, end: 2, detail: 'd' }],
];
for (const [name, ...args] of measures) {
  const m = performance.measure(name, ...args);
  console.log(name, m.startTime, m.duration, m.detail, m instanceof PerformanceMeasure);
}
performance.mark('early', { startTime: 0.01 });
const open = performance.measure('to now', 'early');
eq(open.startTime === 0.01 && open.duration > 0, true, 'a measure from a mark to now');
eq(performance.measure('from zero').startTime, 0, 'a measure from the time origin');
console.log(performance.getEntries().map((e) => `${e.name}:${e.entryType}`).join());
console.log(performance.getEntriesByName('a').map((e) => e.startTime).join(),
  performance.getEntriesByName('a', 'measure').length, performance.getEntriesByType('measure').length);
performance.clearMarks('a');
console.log(performance.getEntriesByType('mark').map((e) => e.name).join());
throws(() => performance.measure('x', 'a'), { name: 'SyntaxError', message: 'The "a" performance mark has not been set' },
  'a cleared mark is gone');
performance.clearMeasures('marks');
eq(performance.getEntriesByName('marks').length, 0, 'clearMeasures by name');
performance.clearMarks();
performance.clearMeasures();
eq(performance.getEntries().length, 0, 'clearMarks and clearMeasures');

throws(() => performance.mark(), { code: 'ERR_MISSING_ARGS' }, 'mark without a name');
throws(() => performance.mark('x', { startTime: -1 }), { code: 'ERR_PERFORMANCE_INVALID_TIMESTAMP',
  message: '-1 is not a valid timestamp' }, 'a negative mark time');
throws(() => performance.mark('x', { startTime: '1' }), { code: 'ERR_INVALID_ARG_TYPE' }, 'a mark time of a string');
throws(() => performance.mark('x', 1), { code: 'ERR_INVALID_ARG_TYPE' }, 'mark options of a number');
throws(() => performance.measure(1), { code: 'ERR_INVALID_ARG_TYPE' }, 'a measure name of a number');
throws(() => performance.measure('m', { start: 0, end: 1, duration: 1 }), {
  code: 'ERR_PERFORMANCE_MEASURE_INVALID_OPTIONS',
  message: 'Must not have options.start, options.end, and options.duration specified' }, 'start, end and duration');
throws(() => performance.measure('m', { start: 0 }, 'x'), { code: 'ERR_PERFORMANCE_MEASURE_INVALID_OPTIONS',
  message: 'endMark must not be specified' }, 'options and an end mark');
throws(() => performance.measure('m', { start: -1 }), { code: 'ERR_PERFORMANCE_INVALID_TIMESTAMP' }, 'a negative start');
throws(() => performance.getEntriesByName(), { code: 'ERR_MISSING_ARGS' }, 'getEntriesByName without a name');
throws(() => new PerformanceEntry(), { code: 'ERR_ILLEGAL_CONSTRUCTOR' }, 'no PerformanceEntry of ours');
eq(new PerformanceMark('made', { detail: 1 }).detail, 1, 'a PerformanceMark made directly');
eq(performance.getEntriesByName('made').length, 0, 'is not on the timeline');
eq(performance.toJSON().timeOrigin, performance.timeOrigin, 'toJSON gives timeOrigin');
console.log(Object.keys(constants).length);

// Observers.
console.log(PerformanceObserver.supportedEntryTypes.join());
throws(() => new PerformanceObserver(), { code: 'ERR_INVALID_ARG_TYPE' }, 'an observer needs a callback');
const bad = new PerformanceObserver(() => {});
throws(() => bad.observe(), { code: 'ERR_MISSING_ARGS' }, 'observe without types');
throws(() => bad.observe({ entryTypes: ['mark'], type: 'mark' }), { code: 'ERR_INVALID_ARG_VALUE' }, 'both kinds');
throws(() => bad.observe({ entryTypes: 'mark' }), { code: 'ERR_INVALID_ARG_TYPE' }, 'entryTypes of a string');
throws(() => bad.observe({ type: 'mark' }), { name: 'InvalidModificationError',
  message: 'PerformanceObserver can not change to single observation' }, 'multiple, even refused, then single');
const single = new PerformanceObserver(() => {});
single.observe({ type: 'mark' });
throws(() => single.observe({ entryTypes: ['mark'] }), { name: 'InvalidModificationError',
  message: 'PerformanceObserver can not change to multiple observations' }, 'single then multiple');
single.disconnect();

performance.mark('before', { startTime: 1 });
const seen = [];
const all = new PerformanceObserver(function (list, observer) {
  seen.push(`${arguments.length} ${this === all && observer === all} ` +
    list.getEntries().map((e) => `${e.name}:${e.entryType}`).join() + ` ${list.getEntriesByType('mark').length}`);
});
all.observe({ entryTypes: ['mark', 'measure', 'function', 'not-a-type'] });
const buffered = new PerformanceObserver((list) => seen.push(`buffered ${list.getEntries().map((e) => e.name).join()}`));
buffered.observe({ type: 'mark', buffered: true });
performance.mark('m1', { startTime: 2 });
performance.measure('mm', { start: 1, end: 2 });
const double = performance.timerify(function double(x) { return x * 2; });
console.log(double(21), double.name, double.length, performance.timerify(double) === double);
const taken = new PerformanceObserver(() => seen.push('never'));
taken.observe({ type: 'mark' });
performance.mark('taken');
console.log(taken.takeRecords().map((e) => e.name).join(), taken.takeRecords().length);
taken.disconnect();
eq(seen.length, 0, 'observers are called on a later turn');
const timedHistogram = createHistogram();
const timedAsync = performance.timerify(async function wait() { return 'done'; }, { histogram: timedHistogram });
throws(() => performance.timerify(() => 1, { histogram: {} }), { code: 'ERR_INVALID_ARG_TYPE' }, 'timerify histogram');
class Made { constructor(v) { this.v = v; } }
eq(new (performance.timerify(Made))(3).v, 3, 'a timerified class makes instances');
setImmediate(async () => {
  for (const line of seen) console.log(line);
  all.disconnect();
  eq(await timedAsync(), 'done', 'a timerified async function');
  eq(timedHistogram.count, 1, 'timerify records into its histogram');
});

// Histograms: HdrHistogram's buckets, three significant figures.
const h = createHistogram();
console.log(h.count, h.min, h.max, h.mean, h.stddev, h.exceeds, JSON.stringify([...h.percentiles]), h.percentile(50));
for (const v of [1, 2, 3, 1000, 5000, 1234567, 2 ** 40 + 12345]) h.record(v);
h.record(7n);
console.log(h.count, h.min, h.max, h.mean, h.stddev, h.minBigInt, h.maxBigInt, h.countBigInt);
console.log(JSON.stringify([...h.percentiles]), [25, 50, 90, 99, 100].map((p) => h.percentile(p)).join());
console.log(JSON.stringify(h.toJSON()));
const sum = createHistogram();
sum.record(5000);
sum.add(h);
console.log(sum.count, sum.min, sum.max, sum.mean, JSON.stringify([...sum.percentiles]));
sum.reset();
console.log(sum.count, sum.min, sum.max);
const many = createHistogram();
for (let i = 1; i <= 5000; i++) many.record(i * 37);
console.log(many.mean, many.stddev, JSON.stringify([...many.percentiles]));
throws(() => h.record(0), { code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "val" is out of range. It must be >= 1 && <= 9007199254740991. Received 0' }, 'record 0');
throws(() => h.record('1'), { code: 'ERR_INVALID_ARG_TYPE' }, 'record a string');
throws(() => h.record(1.5), { code: 'ERR_OUT_OF_RANGE' }, 'record a fraction');
throws(() => h.percentile(0), { code: 'ERR_OUT_OF_RANGE' }, 'percentile 0');
throws(() => h.add({}), { code: 'ERR_INVALID_ARG_TYPE' }, 'add a non-histogram');
const delta = createHistogram();
delta.recordDelta();
eq(delta.count, 0, 'the first recordDelta starts the count');
delta.recordDelta();
eq(delta.count === 1 && delta.min > 0, true, 'the second records the time between');

// The event loop's delay, sampled every millisecond while the loop turns.
throws(() => monitorEventLoopDelay({ resolution: 0 }), { code: 'ERR_OUT_OF_RANGE' }, 'resolution 0');
const eld = monitorEventLoopDelay({ resolution: 1 });
console.log(eld.enable(), eld.enable(), eld.count);
setTimeout(() => {
  console.log(eld.disable(), eld.disable());
  // A turn can come a little early on the loop's cached clock; on average it cannot.
  eq(eld.count > 0 && eld.min > 0 && eld.mean > 5e5 && eld.max >= eld.min && eld.percentile(50) >= eld.min, true,
    'the delay is recorded in nanoseconds');
  const count = eld.count;
  setTimeout(() => {
    eq(eld.count, count, 'nothing is recorded once disabled');
    eld.reset();
    eq(eld.count, 0, 'reset');
  }, 10);
}, 50);

// The loop's utilization: zeros until the loop runs, then busy and idle time.
console.log(JSON.stringify(performance.eventLoopUtilization()));
const spin = (ms) => { const end = Date.now() + ms; while (Date.now() < end); };
setTimeout(() => {
  const first = performance.eventLoopUtilization();
  spin(30);
  const busy = performance.eventLoopUtilization(first);
  eq(busy.active >= 29 && busy.utilization > 0.5 && busy.utilization <= 1, true, 'a busy stretch is active time');
  setTimeout(() => {
    const waited = performance.eventLoopUtilization(first);
    eq(waited.idle >= 20, true, 'waiting for a timer is idle time');
    const between = performance.eventLoopUtilization(waited, busy);
    eq(between.idle === waited.idle - busy.idle && between.active === waited.active - busy.active, true,
      'the difference of two readings');
    const total = performance.eventLoopUtilization();
    eq(total.utilization > 0 && total.utilization < 1 && total.active + total.idle > 50, true, 'since the loop began');
  }, 40);
}, 150);
