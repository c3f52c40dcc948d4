// Node's histograms (createHistogram, monitorEventLoopDelay): HdrHistogram's
// buckets for values 1 to 2^53-1 with three significant figures, as Node
// configures it, so that min, max, mean and percentiles come out as node's.
'use strict';

const { codes, validateInteger, validateNumber, validateObject } = require('internal/errors');

const kSubBucketHalfCount = 1024;  // 2^10: three significant figures
const kSubBucketMask = 2 * kSubBucketHalfCount - 1;
const kHighest = Number.MAX_SAFE_INTEGER;
const kEmptyMin = 9223372036854775807;  // INT64_MAX, what an empty histogram reports

function bitLength(value) {
  const high = Math.floor(value / 2 ** 32);
  return high ? 64 - Math.clz32(high) : 32 - Math.clz32(value);
}

// Where a value falls: its bucket, its sub-bucket and their index in the counts.
function bucketOf(value) {
  const low = value % 2 ** 32;
  const bucket = bitLength(Math.floor(value / 2 ** 32) * 2 ** 32 + ((low | kSubBucketMask) >>> 0)) - 11;
  return [bucket, Math.floor(value / 2 ** bucket)];
}

function indexOf(value) {
  const [bucket, sub] = bucketOf(value);
  return (bucket + 1) * kSubBucketHalfCount + (sub - kSubBucketHalfCount);
}

function valueAtIndex(index) {
  let bucket = Math.floor(index / kSubBucketHalfCount) - 1;
  let sub = (index % kSubBucketHalfCount) + kSubBucketHalfCount;
  if (bucket < 0) {
    sub -= kSubBucketHalfCount;
    bucket = 0;
  }
  return sub * 2 ** bucket;
}

function rangeSize(value) {
  const [bucket, sub] = bucketOf(value);
  return 2 ** (sub >= 2 * kSubBucketHalfCount ? bucket + 1 : bucket);
}

const lowestEquivalent = (value) => {
  const [bucket, sub] = bucketOf(value);
  return sub * 2 ** bucket;
};
const highestEquivalent = (value) => lowestEquivalent(value) + rangeSize(value) - 1;
const medianEquivalent = (value) => lowestEquivalent(value) + Math.floor(rangeSize(value) / 2);

const kState = Symbol('histogram');
const kInspect = Symbol.for('nodejs.util.inspect.custom');

function newState() {
  return { counts: new Map(), total: 0, min: kEmptyMin, max: 0, exceeds: 0, prev: 0 };
}

function record(state, value, times = 1) {
  if (value > kHighest) {
    state.exceeds += times;
    return;
  }
  const index = indexOf(value);
  state.counts.set(index, (state.counts.get(index) || 0) + times);
  state.total += times;
  if (value < state.min) state.min = value;
  if (value > state.max) state.max = value;
}

// Records the nanoseconds since the last call, from the second call on.
function recordDelta(state) {
  const now = Number(process.hrtime.bigint());
  if (state.prev) record(state, Math.max(1, now - state.prev));
  state.prev = now;
}

// The recorded buckets in order: [index, count].
const buckets = (state) => [...state.counts].sort((a, b) => a[0] - b[0]);

function mean(state) {
  if (!state.total) return NaN;
  let sum = 0;
  for (const [index, count] of state.counts) sum += count * medianEquivalent(valueAtIndex(index));
  return sum / state.total;
}

function stddev(state) {
  if (!state.total) return NaN;
  const average = mean(state);
  let sum = 0;
  for (const [index, count] of buckets(state)) sum += (medianEquivalent(valueAtIndex(index)) - average) ** 2 * count;
  return Math.sqrt(sum / state.total);
}

function valueAtPercentile(state, percentile) {
  const wanted = Math.max(Math.trunc((Math.min(percentile, 100) / 100) * state.total + 0.5), 1);
  let seen = 0;
  for (const [index, count] of buckets(state)) {
    seen += count;
    if (seen >= wanted) return highestEquivalent(valueAtIndex(index));
  }
  return 0;
}

// HdrHistogram's percentile iteration, one tick per half distance, as Node lists them.
function percentiles(state) {
  const out = new Map();
  let cumulative = 0, value = 0, next = 0;
  for (const [index, count] of buckets(state)) {
    cumulative += count;
    value = valueAtIndex(index);
    while (next <= (100 * cumulative) / state.total) {
      out.set(next, value);
      const halfDistance = 2 ** (Math.trunc(Math.log(100 / (100 - next)) / Math.log(2)) + 1);
      next += 100 / halfDistance;
      if (cumulative >= state.total) break;
    }
  }
  out.set(100, value);
  return out;
}

class Histogram {
  constructor() { throw new codes.ERR_ILLEGAL_CONSTRUCTOR(); }

  get count() { return this[kState].total; }
  get countBigInt() { return BigInt(this[kState].total); }
  get min() { const s = this[kState]; return s.total ? lowestEquivalent(s.min) : kEmptyMin; }
  get minBigInt() { const s = this[kState]; return s.total ? BigInt(lowestEquivalent(s.min)) : 9223372036854775807n; }
  get max() { const s = this[kState]; return s.max ? highestEquivalent(s.max) : 0; }
  get maxBigInt() { return BigInt(this.max); }
  get mean() { return mean(this[kState]); }
  get exceeds() { return this[kState].exceeds; }
  get exceedsBigInt() { return BigInt(this[kState].exceeds); }
  get stddev() { return stddev(this[kState]); }
  get percentiles() { return percentiles(this[kState]); }
  get percentilesBigInt() {
    return new Map([...percentiles(this[kState])].map(([k, v]) => [k, BigInt(v)]));
  }

  percentile(percentile) {
    validateNumber(percentile, 'percentile');
    if (!(percentile > 0 && percentile <= 100)) {
      throw new codes.ERR_OUT_OF_RANGE('percentile', '> 0 && <= 100', percentile);
    }
    return this[kState].total ? valueAtPercentile(this[kState], percentile) : 0;
  }

  percentileBigInt(percentile) { return BigInt(this.percentile(percentile)); }

  reset() { this[kState] = newState(); }

  toJSON() {
    return {
      count: this.count, min: this.min, max: this.max, mean: this.mean, exceeds: this.exceeds,
      stddev: this.stddev, percentiles: Object.fromEntries(this.percentiles),
    };
  }

  [kInspect](depth, options, inspect) {
    const shown = {
      min: this.min, max: this.max, mean: this.mean, exceeds: this.exceeds, stddev: this.stddev,
      count: this.count, percentiles: this.percentiles,
    };
    return `Histogram ${inspect(shown, options)}`;
  }
}

function made(Class) {
  const histogram = Object.create(Class.prototype);
  histogram[kState] = newState();
  return histogram;
}

class RecordableHistogram extends Histogram {
  record(value) {
    if (typeof value === 'bigint') {
      if (value < 1n || value > BigInt(kHighest)) {
        throw new codes.ERR_OUT_OF_RANGE('val', `>= 1 && <= ${kHighest}`, value);
      }
      value = Number(value);
    } else {
      validateInteger(value, 'val', 1);
    }
    record(this[kState], value);
  }

  // The time since the last call, in nanoseconds.
  recordDelta() { recordDelta(this[kState]); }

  add(other) {
    if (!isHistogram(other)) throw new codes.ERR_INVALID_ARG_TYPE('other', 'RecordableHistogram', other);
    const state = this[kState];
    for (const [index, count] of other[kState].counts) record(state, valueAtIndex(index), count);
    state.exceeds += other[kState].exceeds;
  }
}

function createHistogram(options = {}) {
  validateObject(options, 'options');
  const { lowest = 1, highest = kHighest, figures = 3 } = options;
  validateInteger(lowest, 'options.lowest', 1, kHighest);
  validateInteger(highest, 'options.highest', 2 * lowest, kHighest);
  validateInteger(figures, 'options.figures', 1, 5);
  if (lowest !== 1 || highest !== kHighest || figures !== 3) {
    const { ERR_METHOD_NOT_IMPLEMENTED } = require('internal/unsupported');
    throw new ERR_METHOD_NOT_IMPLEMENTED('createHistogram() with options.lowest, highest or figures');
  }
  return made(RecordableHistogram);
}

const kTimer = Symbol('timer');
const kResolution = Symbol('resolution');

// The event loop's delay: a repeating timer that records how long each of
// its turns took, in nanoseconds; its own delay shows as the excess.
class ELDHistogram extends Histogram {
  enable() {
    if (this[kTimer]) return false;
    this[kState].prev = 0;
    // The first turn only starts the count, as in Node.
    this[kTimer] = setInterval(() => recordDelta(this[kState]), this[kResolution]);
    this[kTimer].unref();
    return true;
  }

  disable() {
    if (!this[kTimer]) return false;
    clearInterval(this[kTimer]);
    this[kTimer] = null;
    return true;
  }
}

function monitorEventLoopDelay(options = {}) {
  validateObject(options, 'options');
  const { resolution = 10 } = options;
  validateInteger(resolution, 'options.resolution', 1);
  const histogram = made(ELDHistogram);
  histogram[kResolution] = resolution;
  histogram[kTimer] = null;
  return histogram;
}

const isHistogram = (value) => value instanceof RecordableHistogram;

module.exports = { Histogram, RecordableHistogram, createHistogram, monitorEventLoopDelay, isHistogram };
