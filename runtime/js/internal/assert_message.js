// The texts of assertion failures as Node prints them:
//   const { describeFailure, inspectValue } = require('internal/assert_message');
//   describeFailure(actual, expected, operator, message?) -> the AssertionError's message
// Values are laid out one property a line (keys sorted), so that a line diff of the two
// layouts shows where strict comparisons differ.
'use strict';

const { inspect } = internalBinding('util');

const headers = {
  deepStrictEqual: 'Expected values to be strictly deep-equal:',
  strictEqual: 'Expected values to be strictly equal:',
  strictEqualObject: 'Expected "actual" to be reference-equal to "expected":',
  deepEqual: 'Expected values to be loosely deep-equal:',
  notDeepStrictEqual: 'Expected "actual" not to be strictly deep-equal to:',
  notStrictEqual: 'Expected "actual" to be strictly unequal to:',
  notStrictEqualObject: 'Expected "actual" not to be reference-equal to "expected":',
  notDeepEqual: 'Expected "actual" not to be loosely deep-equal to:',
  notIdentical: 'Values identical but not reference-equal:',
  notDeepEqualUnequal: 'Expected values not to be loosely deep-equal:',
};
const sameStructure = 'Values have same structure but are not reference-equal:';

const tagOf = (v) => Object.prototype.toString.call(v);
const leafTags = new Set(['[object Date]', '[object RegExp]', '[object Error]', '[object Promise]',
  '[object WeakMap]', '[object WeakSet]', '[object Number]', '[object String]',
  '[object Boolean]', '[object Symbol]', '[object BigInt]', '[object ArrayBuffer]']);

function keyText(key) {
  if (typeof key === 'symbol') return `[${inspect(key)}]`;
  return /^[a-zA-Z_][a-zA-Z_0-9]*$/.test(key) ? key : inspect(key);
}

function prefixOf(value, kind, size) {
  const proto = Object.getPrototypeOf(value);
  if (proto === null) return kind === 'object' ? '[Object: null prototype] ' : `[${kind}: null prototype] `;
  const name = proto.constructor && proto.constructor.name;
  if (kind === 'Array') return name === 'Array' ? '' : `${name}(${size}) `;
  if (kind === 'object') return name === 'Object' ? '' : `${name} `;
  return `${name || kind}(${size}) `;
}

function arrayEntries(value, indent, seen) {
  const out = [];
  let holes = 0;
  const flushHoles = () => {
    if (holes > 0) out.push(`<${holes} empty item${holes > 1 ? 's' : ''}>`);
    holes = 0;
  };
  for (let i = 0; i < value.length; i++) {
    if (!Object.prototype.hasOwnProperty.call(value, i)) {
      holes++;
      continue;
    }
    flushHoles();
    out.push(layout(value[i], indent, seen));
  }
  flushHoles();
  return out;
}

function propertyEntries(value, indent, seen, skipIndices) {
  const keys = Object.keys(value).filter((k) => !skipIndices || !/^(0|[1-9][0-9]*)$/.test(k));
  for (const s of Object.getOwnPropertySymbols(value)) {
    if (Object.prototype.propertyIsEnumerable.call(value, s)) keys.push(s);
  }
  return keys.map((key) => {
    const desc = Object.getOwnPropertyDescriptor(value, key);
    const shown = desc.get || desc.set
      ? `[${desc.get ? 'Getter' : ''}${desc.get && desc.set ? '/' : ''}${desc.set ? 'Setter' : ''}]`
      : layout(desc.value, indent, seen);
    return `${keyText(key)}: ${shown}`;
  });
}

// The source text of the call that failed (`assert.ok(value)`), from the caller's stack frame
// and its file; null when either cannot be had. The frame's column may point at the callee's
// name or at the call's opening parenthesis, depending on the engine.
function failedCallText(stackStartFn) {
  if (typeof Error.captureStackTrace !== 'function') return null;
  const holder = {};
  Error.captureStackTrace(holder, stackStartFn);
  const frame = String(holder.stack).split('\n').find((l) => /^\s*at /.test(l));
  const where = frame && /(?:\(|at )([^()]+):(\d+):(\d+)\)?$/.exec(frame.trim());
  if (!where) return null;
  let source;
  try {
    source = require('fs').readFileSync(where[1], 'utf8');
  } catch {
    return null;
  }
  const lines = source.split(/\r?\n/);
  const lineNo = Number(where[2]);
  if (lineNo < 1 || lineNo > lines.length) return null;
  const lineStart = lines.slice(0, lineNo - 1).reduce((n, l) => n + l.length + 1, 0);
  const code = lines.join('\n');
  let open = lineStart + Number(where[3]) - 1;
  while (open < code.length && /[\w$.\s]/.test(code[open]) && code[open] !== '\n') open++;
  if (code[open] !== '(') return null;
  const start = calleeStart(code, open);
  const end = matchingClose(code, open);
  if (start === null || end === null) return null;
  const column = start - code.lastIndexOf('\n', start - 1) - 1;
  const [first, ...rest] = code.slice(start, end + 1).split('\n');
  return [first, ...rest.map((l) => l.slice(Math.min(column, l.length - l.trimStart().length)))]
    .join('\n  ');
}

const closers = { ')': '(', ']': '[' };

// Walks back from a call's "(" over the callee: names, dots, calls and bracketed groups.
function calleeStart(code, open) {
  let i = open - 1;
  let start = null;
  for (;;) {
    while (i >= 0 && /\s/.test(code[i])) i--;
    if (i >= 0 && closers[code[i]]) {
      let depth = 0;
      for (; i >= 0; i--) {
        if (closers[code[i]]) depth++;
        else if (code[i] === '(' || code[i] === '[') depth--;
        if (depth === 0) break;
      }
      if (i < 0) return null;
      start = i;
      i--;
      continue;
    }
    if (i < 0 || !/[\w$]/.test(code[i])) return start;
    while (i >= 0 && /[\w$]/.test(code[i])) i--;
    start = i + 1;
    let j = i;
    while (j >= 0 && /\s/.test(code[j])) j--;
    if (j < 0 || code[j] !== '.') return start;
    i = j - 1;
    if (i >= 0 && code[i] === '?') i--;
  }
}

// The ")" closing the call opened at `open`, skipping strings and nested brackets.
function matchingClose(code, open) {
  let depth = 0;
  for (let i = open; i < code.length; i++) {
    const c = code[i];
    if (c === '"' || c === "'" || c === '`') {
      for (i++; i < code.length && code[i] !== c; i++) if (code[i] === '\\') i++;
    } else if (c === '(' || c === '[' || c === '{') {
      depth++;
    } else if (c === ')' || c === ']' || c === '}') {
      depth--;
      if (depth === 0) return c === ')' ? i : null;
    }
  }
  return null;
}

// inspect() with one entry a line and sorted keys, for objects the diff looks into.
function layout(value, indent, seen) {
  if (value === null || (typeof value !== 'object')) return inspect(value);
  if (leafTags.has(tagOf(value)) || value instanceof Error) return inspect(value);
  if (seen.includes(value)) return '[Circular *1]';
  seen.push(value);
  const inner = `${indent}  `;
  let prefix;
  let entries;
  let open = '{';
  let close = '}';
  if (Array.isArray(value)) {
    prefix = prefixOf(value, 'Array', value.length);
    entries = [...arrayEntries(value, inner, seen), ...propertyEntries(value, inner, seen, true).sort()];
    open = '[';
    close = ']';
  } else if (ArrayBuffer.isView(value) && !(value instanceof DataView)) {
    prefix = prefixOf(value, 'TypedArray', value.length);
    entries = Array.from(value, (v) => inspect(v));
    open = '[';
    close = ']';
  } else if (value instanceof Map) {
    prefix = prefixOf(value, 'Map', value.size);
    entries = [...value].map(([k, v]) => `${layout(k, inner, seen)} => ${layout(v, inner, seen)}`).sort();
  } else if (value instanceof Set) {
    prefix = prefixOf(value, 'Set', value.size);
    entries = [...value].map((v) => layout(v, inner, seen)).sort();
  } else {
    prefix = prefixOf(value, 'object', 0);
    entries = propertyEntries(value, inner, seen, false).sort();
  }
  seen.pop();
  if (entries.length === 0) return `${prefix}${open}${close}`;
  return `${prefix}${open}\n${entries.map((e) => `${inner}${e}`).join(',\n')}\n${indent}${close}`;
}

const inspectValue = (value) => layout(value, '', []);

function columns() {
  const stderr = process.stderr;
  return stderr && stderr.isTTY && stderr.columns ? stderr.columns : 80;
}

function isObjectLike(v) {
  return (typeof v === 'object' && v !== null) || typeof v === 'function';
}

// Lines shown around a change; runs of more identical lines collapse to "...".
function identicalRun(lines, i, count) {
  let out = '';
  if (count > 2) {
    if (count > 3) {
      if (count > 4) {
        if (count === 5) out += `\n  ${lines[i - 3]}`;
        else out += '\n...';
      }
      out += `\n  ${lines[i - 2]}`;
    }
    out += `\n  ${lines[i - 1]}`;
  }
  const printed = (count > 2) + (count > 3) + (count === 5);
  return { text: out, skipped: count > 5, printed };
}

function strictDiff(actual, expected, operator, header) {
  const actualText = inspectValue(actual);
  const actualLines = actualText.split('\n');
  const expectedLines = inspectValue(expected).split('\n');
  if (operator === 'strictEqual' && ((isObjectLike(actual) && isObjectLike(expected)))) {
    operator = 'strictEqualObject';
    if (header === headers.strictEqual) header = headers.strictEqualObject;
  }
  let indicator = '';
  if (actualLines.length === 1 && expectedLines.length === 1 && actualLines[0] !== expectedLines[0]) {
    const a = actualLines[0];
    const b = expectedLines[0];
    const total = a.length + b.length;
    if (total <= 12) {
      if (!isObjectLike(actual) && !isObjectLike(expected) && (actual !== 0 || expected !== 0)) {
        return `${header}\n\n${a} !== ${b}\n`;
      }
    } else if (operator !== 'strictEqualObject' && total < columns()) {
      // A caret under the first differing character of two short lines.
      let i = 0;
      while (a[i] === b[i]) i++;
      if (i > 2) indicator = `\n  ${' '.repeat(i)}^`;
    }
  }

  // Identical trailing lines: up to three are shown, the rest marked.
  let end = '';
  let other = '';
  let trailing = 0;
  while (actualLines.length > 0 && expectedLines.length > 0 &&
         actualLines[actualLines.length - 1] === expectedLines[expectedLines.length - 1]) {
    const line = actualLines.pop();
    expectedLines.pop();
    if (trailing++ < 3) end = `\n  ${line}${end}`;
    else other = line;
  }
  const maxLines = Math.max(actualLines.length, expectedLines.length);
  if (maxLines === 0) {
    let lines = actualText.split('\n');
    if (lines.length > 50) lines = [...lines.slice(0, 46), '...'];
    return `${sameStructure}\n\n${lines.join('\n')}\n`;
  }
  let skipped = false;
  if (trailing >= 5) {
    end = `\n...${end}`;
    skipped = true;
  }
  if (other !== '') {
    end = `\n  ${other}${end}`;
    other = '';
  }

  const head = `${header}\n+ actual - expected`;
  const skippedNote = ' ... Lines skipped';
  const longer = actualLines.length >= maxLines ? actualLines : expectedLines;
  const sign = longer === actualLines ? '+' : '-';
  const shorterLength = longer === actualLines ? expectedLines.length : actualLines.length;
  let res = '';
  let printed = 0;
  let identical = 0;
  for (let i = 0; i < maxLines; i++) {
    let diverging;
    let actualLine;
    let expectedLine;
    if (i >= shorterLength) {
      diverging = true;
    } else {
      expectedLine = expectedLines[i];
      actualLine = actualLines[i];
      diverging = actualLine !== expectedLine &&
        !(actualLine.endsWith(',') && actualLine.slice(0, -1) === expectedLine);
      // The same entry, only missing the comma of a following one.
      if (diverging && expectedLine.endsWith(',') && expectedLine.slice(0, -1) === actualLine) {
        diverging = false;
        actualLine += ',';
      }
    }
    if (diverging) {
      const run = identicalRun(longer, i, identical);
      res += run.text;
      printed += run.printed;
      skipped = skipped || run.skipped;
      identical = 0;
      if (i >= shorterLength) {
        if (longer === actualLines) res += `\n${sign} ${longer[i]}`;
        else other += `\n${sign} ${longer[i]}`;
        printed++;
      } else {
        res += `\n+ ${actualLine}`;
        other += `\n- ${expectedLine}`;
        printed += 2;
      }
    } else {
      res += other;
      other = '';
      identical++;
      if (identical <= 2) {
        res += `\n  ${actualLine}`;
        printed++;
      }
    }
    if (printed > 50 && i < maxLines - 2) {
      return `${head}${skippedNote}\n${res}\n...${other}\n...`;
    }
  }
  return `${head}${skipped ? skippedNote : ''}\n${res}${other}${end}${indicator}`;
}

const truncate = (text, max) => (text.length > max ? `${text.slice(0, max - 3)}...` : text);

function describeFailure(actual, expected, operator, message) {
  if (operator === 'deepStrictEqual' || operator === 'strictEqual') {
    return strictDiff(actual, expected, operator, message === undefined ? headers[operator] : message);
  }
  if (message !== undefined) return message;
  if (operator === 'notDeepStrictEqual' || operator === 'notStrictEqual') {
    let base = headers[operator];
    if (operator === 'notStrictEqual' && isObjectLike(actual) && isObjectLike(expected)) {
      base = headers.notStrictEqualObject;
    }
    let lines = inspectValue(actual).split('\n');
    if (lines.length > 50) lines = [...lines.slice(0, 46), '...'];
    if (lines.length === 1) return `${base}${lines[0].length > 5 ? '\n\n' : ' '}${lines[0]}`;
    return `${base}\n\n${lines.join('\n')}\n`;
  }
  let res = inspectValue(actual);
  let other = inspectValue(expected);
  if (operator === 'notDeepEqual' && res === other) return truncate(`${headers.notDeepEqual}\n\n${res}`, 1024);
  res = truncate(res, 512);
  other = truncate(other, 512);
  if (operator === 'deepEqual') return `${headers.deepEqual}\n\n${res}\n\nshould loosely deep-equal\n\n${other}`;
  if (operator === 'notDeepEqual') {
    return `${headers.notDeepEqualUnequal}\n\n${res}\n\nshould not loosely deep-equal\n\n${other}`;
  }
  return `${res} ${operator} ${other}`;
}

module.exports = { describeFailure, inspectValue, failedCallText };
