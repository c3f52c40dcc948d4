// perf_hooks: performance.now(), timeOrigin, user timing (mark, measure) with
// its timeline, PerformanceObserver, timerify and the histograms.
const binding = internalBinding('perf_hooks');
const { codes, validateFunction, validateNumber, validateObject, validateString } = require('internal/errors');
const { DOMException } = require('internal/dom_exception');

const kInspect = Symbol.for('nodejs.util.inspect.custom');
const kEntry = Symbol('entry');
const now = () => binding.now();

function clone(detail) {
  return detail == null ? null : structuredClone(detail);
}

class PerformanceEntry {
  constructor(...args) {
    if (args[0] !== kEntry) throw new codes.ERR_ILLEGAL_CONSTRUCTOR();
    [, this[kEntry]] = args;
  }

  get name() { return this[kEntry].name; }
  get entryType() { return this[kEntry].type; }
  get startTime() { return this[kEntry].start; }
  get duration() { return this[kEntry].duration; }

  toJSON() {
    return { name: this.name, entryType: this.entryType, startTime: this.startTime, duration: this.duration };
  }

  [kInspect](depth, options, inspect) {
    return `${this.constructor.name} ${inspect(this.toJSON(), options)}`;
  }
}

function entry(Class, name, type, start, duration, detail = null) {
  return new Class(kEntry, { name, type, start, duration, detail });
}

// Entries made by a function of this module ('function'), with the call's arguments.
class PerformanceNodeEntry extends PerformanceEntry {
  get detail() { return this[kEntry].detail; }

  toJSON() { return { ...super.toJSON(), detail: this.detail }; }
}

class PerformanceMark extends PerformanceEntry {
  constructor(name, options = undefined) {
    if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('name');
    if (name === kEntry) {
      super(kEntry, options);
      return;
    }
    name = `${name}`;
    options = options ?? {};
    validateObject(options, 'options');
    const { detail, startTime = now() } = options;
    validateNumber(startTime, 'startTime');
    if (startTime < 0) throw new codes.ERR_PERFORMANCE_INVALID_TIMESTAMP(startTime);
    super(kEntry, { name, type: 'mark', start: startTime, duration: 0, detail: clone(detail) });
  }

  get detail() { return this[kEntry].detail; }

  toJSON() { return { ...super.toJSON(), detail: this.detail }; }
}

class PerformanceMeasure extends PerformanceEntry {
  get detail() { return this[kEntry].detail; }

  toJSON() { return { ...super.toJSON(), detail: this.detail }; }
}

// The timeline: marks and measures until cleared; a mark's name gives its latest time.
const timeline = { mark: [], measure: [] };
const markTimes = new Map();

function markTime(name) {
  if (name === undefined) return undefined;
  if (typeof name === 'number') {
    if (name < 0) throw new codes.ERR_PERFORMANCE_INVALID_TIMESTAMP(name);
    return name;
  }
  name = `${name}`;
  const time = markTimes.get(name);
  if (time === undefined) throw new DOMException(`The "${name}" performance mark has not been set`, 'SyntaxError');
  return time;
}

function mark(name, options = undefined) {
  const made = arguments.length === 0 ? new PerformanceMark() : new PerformanceMark(name, options);
  timeline.mark.push(made);
  markTimes.set(made.name, made.startTime);
  enqueue(made);
  return made;
}

// Node's rules for measure's start and end from marks, times, options and the clock.
function startAndDuration(startOrOptions, endMark) {
  let start, end, duration;
  let withOptions = false;
  if (startOrOptions !== null && typeof startOrOptions === 'object') {
    ({ start, end, duration } = startOrOptions);
    withOptions = start !== undefined || end !== undefined;
  }
  if (withOptions) {
    if (endMark !== undefined) throw new codes.ERR_PERFORMANCE_MEASURE_INVALID_OPTIONS('endMark must not be specified');
    if (start !== undefined && end !== undefined && duration !== undefined) {
      throw new codes.ERR_PERFORMANCE_MEASURE_INVALID_OPTIONS(
        'Must not have options.start, options.end, and options.duration specified');
    }
  }
  if (endMark !== undefined) end = markTime(endMark);
  else if (withOptions && end !== undefined) end = markTime(end);
  else if (withOptions && start !== undefined && duration !== undefined) end = markTime(start) + markTime(duration);
  else end = now();
  if (typeof startOrOptions === 'string') start = markTime(startOrOptions);
  else if (withOptions && start !== undefined) start = markTime(start);
  else if (withOptions && duration !== undefined && end !== undefined) start = end - markTime(duration);
  else start = 0;
  return { start, duration: end - start };
}

function measure(name, startOrOptions = undefined, endMark = undefined) {
  if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('name');
  validateString(name, 'name');
  const { start, duration } = startAndDuration(startOrOptions, endMark);
  const detail = startOrOptions !== null && typeof startOrOptions === 'object' ? clone(startOrOptions.detail) : null;
  const made = entry(PerformanceMeasure, name, 'measure', start, duration, detail);
  timeline.measure.push(made);
  enqueue(made);
  return made;
}

const byStartTime = (a, b) => a.startTime - b.startTime;

function entriesOf(list, name, type) {
  return list.filter((e) => (type === undefined || e.entryType === `${type}`) &&
    (name === undefined || e.name === `${name}`)).sort(byStartTime);
}

function clear(type, name) {
  if (name === undefined) {
    timeline[type] = [];
    if (type === 'mark') markTimes.clear();
    return;
  }
  name = `${name}`;
  timeline[type] = timeline[type].filter((e) => e.name !== name);
  if (type === 'mark') markTimes.delete(name);
}

const timelineEntries = () => [...timeline.mark, ...timeline.measure];

// Observers: entries are queued for each observer of their type and handed
// over on the next turn of the loop, all together.
const supportedEntryTypes = Object.freeze(['dns', 'function', 'gc', 'http', 'http2', 'mark', 'measure', 'net',
  'resource']);
const observers = new Set();
const pending = new Set();
let dispatchQueued = false;
const kState = Symbol('observer');

function enqueue(made) {
  for (const observer of observers) {
    const state = observer[kState];
    if (!state.types.has(made.entryType)) continue;
    state.buffer.push(made);
    pending.add(observer);
  }
  if (pending.size) queueDispatch();
}

function queueDispatch() {
  if (dispatchQueued) return;
  dispatchQueued = true;
  setImmediate(() => {
    dispatchQueued = false;
    const due = [...pending];
    pending.clear();
    for (const observer of due) {
      const list = new PerformanceObserverEntryList(kEntry, observer.takeRecords());
      observer[kState].callback.call(observer, list, observer);
    }
  });
}

class PerformanceObserverEntryList {
  constructor(key, entries) {
    if (key !== kEntry) throw new codes.ERR_ILLEGAL_CONSTRUCTOR();
    this[kEntry] = entries;
  }

  getEntries() { return entriesOf(this[kEntry]); }
  getEntriesByType(type) { return entriesOf(this[kEntry], undefined, type); }
  getEntriesByName(name, type = undefined) { return entriesOf(this[kEntry], name, type); }
}

class PerformanceObserver {
  constructor(callback) {
    validateFunction(callback, 'callback');
    this[kState] = { callback, types: new Set(), buffer: [], mode: undefined };
  }

  static get supportedEntryTypes() { return supportedEntryTypes; }

  observe(options = {}) {
    validateObject(options, 'options');
    const { entryTypes, type, buffered } = { ...options };
    if (entryTypes === undefined && type === undefined) {
      throw new codes.ERR_MISSING_ARGS('options.entryTypes', 'options.type');
    }
    if (entryTypes != null && type != null) {
      throw new codes.ERR_INVALID_ARG_VALUE('options.entryTypes', entryTypes,
        'options.entryTypes can not set with options.type together');
    }
    const state = this[kState];
    const mode = entryTypes !== undefined ? 'multiple' : 'single';
    if (state.mode === undefined) state.mode = mode;
    else if (state.mode !== mode) {
      throw new DOMException(`PerformanceObserver can not change to ${mode} observation${mode === 'multiple' ? 's' : ''}`,
        'InvalidModificationError');
    }
    if (mode === 'multiple') {
      if (!Array.isArray(entryTypes)) throw new codes.ERR_INVALID_ARG_TYPE('options.entryTypes', 'string[]', entryTypes);
      state.types.clear();
      for (const t of entryTypes) if (supportedEntryTypes.includes(t)) state.types.add(t);
    } else {
      if (!supportedEntryTypes.includes(type)) return;
      state.types.add(type);
      if (buffered && timeline[type]) {
        state.buffer.push(...entriesOf(timeline[type]));
        pending.add(this);
        queueDispatch();
      }
    }
    if (state.types.size) observers.add(this);
    else this.disconnect();
  }

  disconnect() {
    observers.delete(this);
    pending.delete(this);
    this[kState].buffer = [];
    this[kState].types.clear();
  }

  takeRecords() {
    const list = this[kState].buffer;
    this[kState].buffer = [];
    return list;
  }

  [kInspect](depth, options, inspect) {
    const state = this[kState];
    return `PerformanceObserver ${inspect({ connected: observers.has(this), pending: pending.has(this),
      entryTypes: [...state.types], buffer: state.buffer }, options)}`;
  }
}

// fn, timed: each call (or the settling of the promise it returns) makes a 'function' entry.
function timerify(fn, options = {}) {
  validateFunction(fn, 'fn');
  validateObject(options, 'options');
  const { histogram } = options;
  const { isHistogram } = require('internal/histogram');
  if (histogram !== undefined && !isHistogram(histogram)) {
    throw new codes.ERR_INVALID_ARG_TYPE('options.histogram', 'RecordableHistogram', histogram);
  }
  const done = (start, args) => {
    const duration = now() - start;
    if (histogram !== undefined) histogram.record(Math.max(1, Math.ceil(duration * 1e6)));
    const made = entry(PerformanceNodeEntry, fn.name, 'function', start, duration, args);
    for (let i = 0; i < args.length; i++) made[i] = args[i];
    enqueue(made);
  };
  function timerified(...args) {
    const start = now();
    const result = new.target ? Reflect.construct(fn, args, fn) : Reflect.apply(fn, this, args);
    if (!new.target && typeof result?.finally === 'function') return result.finally(() => done(start, args));
    done(start, args);
    return result;
  }
  Object.defineProperties(timerified, {
    length: { configurable: false, enumerable: true, value: fn.length },
    name: { configurable: false, enumerable: true, value: `timerified ${fn.name}` },
  });
  return timerified;
}

// The share of time since the loop first ran (or between two earlier
// readings) that it was not waiting in its poll; zeros before it runs.
function eventLoopUtilization(util1, util2) {
  const times = binding.loopTimes();
  if (times === undefined) return { idle: 0, active: 0, utilization: 0 };
  if (util2) {
    const idle = util1.idle - util2.idle;
    const active = util1.active - util2.active;
    return { idle, active, utilization: active / (idle + active) };
  }
  const [elapsed, idle] = times;
  const active = elapsed - idle;
  if (!util1) return { idle, active, utilization: active / (idle + active) };
  const idleDelta = idle - util1.idle;
  const activeDelta = active - util1.active;
  return { idle: idleDelta, active: activeDelta, utilization: activeDelta / (idleDelta + activeDelta) };
}

class Performance {
  constructor() { throw new codes.ERR_ILLEGAL_CONSTRUCTOR(); }

  now() { return now(); }
  get timeOrigin() { return binding.timeOrigin; }
  mark(name, options) { return arguments.length === 0 ? mark() : mark(name, options); }
  measure(name, startOrOptions, endMark) {
    return arguments.length === 0 ? measure() : measure(name, startOrOptions, endMark);
  }
  getEntries() { return entriesOf(timelineEntries()); }
  getEntriesByName(name, type = undefined) {
    if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('name');
    return entriesOf(timelineEntries(), name, type);
  }
  getEntriesByType(type) {
    if (arguments.length === 0) throw new codes.ERR_MISSING_ARGS('type');
    return entriesOf(timelineEntries(), undefined, type);
  }
  clearMarks(name = undefined) { clear('mark', name); }
  clearMeasures(name = undefined) { clear('measure', name); }
  clearResourceTimings() {}
  timerify(fn, options) { return timerify(fn, options); }
  eventLoopUtilization(util1, util2) { return eventLoopUtilization(util1, util2); }
  toJSON() { return { timeOrigin: this.timeOrigin, eventLoopUtilization: this.eventLoopUtilization() }; }
  [kInspect]() { return `Performance { timeOrigin: ${binding.timeOrigin} }`; }
}
Object.defineProperty(Performance.prototype, Symbol.toStringTag, { value: 'Performance', configurable: true });

const performance = Object.create(Performance.prototype);

module.exports = {
  Performance,
  PerformanceEntry,
  PerformanceMark,
  PerformanceMeasure,
  PerformanceObserver,
  PerformanceObserverEntryList,
  monitorEventLoopDelay: (options) => require('internal/histogram').monitorEventLoopDelay(options),
  createHistogram: (options) => require('internal/histogram').createHistogram(options),
  performance,
  constants: Object.freeze({
    NODE_PERFORMANCE_GC_MAJOR: 4, NODE_PERFORMANCE_GC_MINOR: 1, NODE_PERFORMANCE_GC_INCREMENTAL: 8,
    NODE_PERFORMANCE_GC_WEAKCB: 16, NODE_PERFORMANCE_GC_FLAGS_NO: 0, NODE_PERFORMANCE_GC_FLAGS_CONSTRUCT_RETAINED: 2,
    NODE_PERFORMANCE_GC_FLAGS_FORCED: 4, NODE_PERFORMANCE_GC_FLAGS_SYNCHRONOUS_PHANTOM_PROCESSING: 8,
    NODE_PERFORMANCE_GC_FLAGS_ALL_AVAILABLE_GARBAGE: 16, NODE_PERFORMANCE_GC_FLAGS_ALL_EXTERNAL_MEMORY: 32,
    NODE_PERFORMANCE_GC_FLAGS_SCHEDULE_IDLE: 64,
  }),
};
