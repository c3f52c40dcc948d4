// perf_hooks: performance.now(), timeOrigin, and user timing (mark, measure).
const binding = internalBinding('perf_hooks');
const { codes } = require('internal/errors');
const { DOMException } = require('internal/dom_exception');

const kInspect = Symbol.for('nodejs.util.inspect.custom');

class PerformanceEntry {
  constructor(name, type, start, duration, detail) {
    Object.defineProperties(this, {
      name: { value: name, enumerable: true }, entryType: { value: type, enumerable: true },
      startTime: { value: start, enumerable: true }, duration: { value: duration, enumerable: true },
      detail: { value: detail, enumerable: true },
    });
  }

  toJSON() {
    return { name: this.name, entryType: this.entryType, startTime: this.startTime, duration: this.duration,
      detail: this.detail };
  }
}
class PerformanceMark extends PerformanceEntry {}
class PerformanceMeasure extends PerformanceEntry {}

const entries = [];

function markTime(name) {
  if (typeof name === 'number') return name;
  for (let i = entries.length - 1; i >= 0; i--) {
    if (entries[i].entryType === 'mark' && entries[i].name === name) return entries[i].startTime;
  }
  throw new DOMException(`The "${name}" performance mark has not been set`, 'SyntaxError');
}

const performance = {
  now() { return binding.now(); },
  get timeOrigin() { return binding.timeOrigin; },
  mark(name, options = undefined) {
    if (arguments.length < 1) throw new codes.ERR_MISSING_ARGS('name');
    const start = options && options.startTime !== undefined ? options.startTime : binding.now();
    if (typeof start !== 'number' || start < 0) throw new codes.ERR_INVALID_ARG_TYPE('options.startTime', 'number', start);
    const mark = new PerformanceMark(`${name}`, 'mark', start, 0, options && options.detail !== undefined ? structuredCloneOf(options.detail) : null);
    entries.push(mark);
    return mark;
  },
  measure(name, startOrOptions = undefined, endMark = undefined) {
    if (arguments.length < 1) throw new codes.ERR_MISSING_ARGS('name');
    let start = 0, end, detail = null;
    if (startOrOptions !== null && typeof startOrOptions === 'object') {
      const o = startOrOptions;
      if (o.start !== undefined) start = markTime(o.start);
      if (o.end !== undefined) end = markTime(o.end);
      else if (o.duration !== undefined) end = start + o.duration;
      if (o.start === undefined && o.duration !== undefined && end !== undefined) start = end - o.duration;
      if (o.detail !== undefined) detail = structuredCloneOf(o.detail);
    } else if (startOrOptions !== undefined) {
      start = markTime(startOrOptions);
    }
    if (endMark !== undefined) end = markTime(endMark);
    if (end === undefined) end = binding.now();
    const measure = new PerformanceMeasure(`${name}`, 'measure', start, end - start, detail);
    entries.push(measure);
    return measure;
  },
  getEntries() { return entries.slice(); },
  getEntriesByName(name, type = undefined) {
    return entries.filter((e) => e.name === `${name}` && (type === undefined || e.entryType === type));
  },
  getEntriesByType(type) { return entries.filter((e) => e.entryType === `${type}`); },
  clearMarks(name = undefined) { remove('mark', name); },
  clearMeasures(name = undefined) { remove('measure', name); },
  toJSON() { return { timeOrigin: this.timeOrigin }; },
  [kInspect]() { return `Performance { timeOrigin: ${binding.timeOrigin} }`; },
};
Object.defineProperty(performance, Symbol.toStringTag, { value: 'Performance', configurable: true });

function structuredCloneOf(value) {
  return typeof structuredClone === 'function' ? structuredClone(value) : value;
}

function remove(type, name) {
  for (let i = entries.length - 1; i >= 0; i--) {
    if (entries[i].entryType === type && (name === undefined || entries[i].name === `${name}`)) entries.splice(i, 1);
  }
}

module.exports = { performance, PerformanceEntry, PerformanceMark, PerformanceMeasure };
