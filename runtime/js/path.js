// path: POSIX and Windows path arithmetic on strings, as Node does it. No file system access
// except process.cwd() (and the per-drive cwd in process.env) when resolving.
'use strict';

const { validateString, validateObject } = require('internal/errors');

const isPosixSep = (c) => c === '/';
const isWinSep = (c) => c === '/' || c === '\\';
const isDriveLetter = (c) => /^[a-zA-Z]$/.test(c);

// Collapses '.' and '..' segments of a root-less path; '..' that would climb above the start
// is kept only when the path is relative.
function normalizeSegments(path, allowAboveRoot, sep, splitter) {
  const out = [];
  for (const segment of path.split(splitter)) {
    if (segment === '' || segment === '.') continue;
    if (segment !== '..') out.push(segment);
    else if (out.length > 0 && out[out.length - 1] !== '..') out.pop();
    else if (allowAboveRoot) out.push('..');
  }
  return out.join(sep);
}

// Index range [startPart, end) of the last segment after `start`, trailing separators ignored.
function lastSegment(path, start, isSep) {
  let end = path.length;
  while (end > start && isSep(path[end - 1])) end--;
  let startPart = end;
  while (startPart > start && !isSep(path[startPart - 1])) startPart--;
  return [startPart, end];
}

function stripSuffix(path, start, startPart, end, suffix) {
  const base = path.slice(startPart, end);
  if (suffix === undefined) return base;
  validateString(suffix, 'suffix');
  if (suffix === '' || suffix.length > path.length) return base;
  if (suffix === path) return '';
  // Node's answer for a path of separators only, kept for compatibility.
  if (startPart === end) return path.slice(start);
  if (base.length > suffix.length && base.endsWith(suffix)) return base.slice(0, base.length - suffix.length);
  return base;
}

function extOf(base) {
  const dot = base.lastIndexOf('.');
  if (dot <= 0 || base === '..') return '';
  return base.slice(dot);
}

// path.parse of a non-empty path whose root ends at rootEnd.
function parseAfterRoot(path, rootEnd, isSep) {
  const root = path.slice(0, rootEnd);
  const [startPart, end] = lastSegment(path, rootEnd, isSep);
  const base = path.slice(startPart, end);
  const ext = extOf(base);
  const dir = startPart > rootEnd ? path.slice(0, startPart - 1) : root;
  return { root, dir, base, ext, name: ext ? base.slice(0, -ext.length) : base };
}

function formatPath(sep, pathObject) {
  validateObject(pathObject, 'pathObject');
  const dir = pathObject.dir || pathObject.root;
  let ext = pathObject.ext || '';
  if (ext && ext[0] !== '.') ext = `.${ext}`;
  const base = pathObject.base || `${pathObject.name || ''}${ext}`;
  if (!dir) return base;
  return dir === pathObject.root ? `${dir}${base}` : `${dir}${sep}${base}`;
}

// Relative path between two resolved paths, by common leading segments.
function relativeSegments(from, to, sep, isSep, caseless) {
  const split = (p) => p.split('').map((c) => (isSep(c) ? sep : c)).join('').split(sep).filter(Boolean);
  const a = split(from);
  const b = split(to);
  const same = (x, y) => (caseless ? x.toLowerCase() === y.toLowerCase() : x === y);
  let common = 0;
  while (common < a.length && common < b.length && same(a[common], b[common])) common++;
  if (common === 0 && caseless && a.length > 0 && b.length > 0) return null;
  return [...a.slice(common).map(() => '..'), ...b.slice(common)].join(sep);
}

const posix = {
  sep: '/',
  delimiter: ':',

  resolve(...args) {
    let resolved = '';
    let absolute = false;
    for (let i = args.length - 1; i >= -1 && !absolute; i--) {
      const path = i >= 0 ? args[i] : process.cwd();
      validateString(path, `paths[${i}]`);
      if (path.length === 0) continue;
      resolved = `${path}/${resolved}`;
      absolute = path[0] === '/';
    }
    resolved = normalizeSegments(resolved, !absolute, '/', '/');
    if (absolute) return `/${resolved}`;
    return resolved.length > 0 ? resolved : '.';
  },

  normalize(path) {
    validateString(path, 'path');
    if (path.length === 0) return '.';
    const absolute = path[0] === '/';
    const trailing = path[path.length - 1] === '/';
    let out = normalizeSegments(path, !absolute, '/', '/');
    if (out.length === 0) {
      if (absolute) return '/';
      return trailing ? './' : '.';
    }
    if (trailing) out += '/';
    return absolute ? `/${out}` : out;
  },

  isAbsolute(path) {
    validateString(path, 'path');
    return path.length > 0 && path[0] === '/';
  },

  join(...args) {
    const parts = [];
    for (const arg of args) {
      validateString(arg, 'path');
      if (arg.length > 0) parts.push(arg);
    }
    return parts.length === 0 ? '.' : posix.normalize(parts.join('/'));
  },

  relative(from, to) {
    validateString(from, 'from');
    validateString(to, 'to');
    if (from === to) return '';
    from = posix.resolve(from);
    to = posix.resolve(to);
    if (from === to) return '';
    return relativeSegments(from, to, '/', isPosixSep, false);
  },

  toNamespacedPath(path) {
    return path;
  },

  dirname(path) {
    validateString(path, 'path');
    if (path.length === 0) return '.';
    const hasRoot = path[0] === '/';
    const [startPart, end] = lastSegment(path, hasRoot ? 1 : 0, isPosixSep);
    if (startPart === end || startPart === (hasRoot ? 1 : 0)) return hasRoot ? '/' : '.';
    const dirEnd = startPart - 1;
    if (hasRoot && dirEnd === 1) return '//';
    return path.slice(0, dirEnd);
  },

  basename(path, suffix) {
    validateString(path, 'path');
    const [startPart, end] = lastSegment(path, 0, isPosixSep);
    return stripSuffix(path, 0, startPart, end, suffix);
  },

  extname(path) {
    validateString(path, 'path');
    const [startPart, end] = lastSegment(path, 0, isPosixSep);
    return extOf(path.slice(startPart, end));
  },

  format(pathObject) {
    return formatPath('/', pathObject);
  },

  parse(path) {
    validateString(path, 'path');
    if (path.length === 0) return { root: '', dir: '', base: '', ext: '', name: '' };
    return parseAfterRoot(path, path[0] === '/' ? 1 : 0, isPosixSep);
  },
};

// The root of a Windows path: `C:`, `C:\`, `\`, or a UNC `\\server\share\`.
// `end` is where the rest starts; `device` is the drive or UNC share; `uncWhole` is set when
// the path is nothing but a UNC share without its closing separator.
function winRoot(path) {
  const len = path.length;
  const root = { end: 0, device: '', absolute: false, uncWhole: false, namespace: false };
  if (len === 0) return root;
  if (isWinSep(path[0])) {
    root.absolute = true;
    root.end = 1;
    if (len > 1 && isWinSep(path[1])) {
      let j = 2;
      while (j < len && !isWinSep(path[j])) j++;
      if (j < len && j !== 2) {
        const server = path.slice(2, j);
        while (j < len && isWinSep(path[j])) j++;
        const shareStart = j;
        while (j < len && !isWinSep(path[j])) j++;
        if (j !== shareStart) {
          root.device = `\\\\${server}\\${path.slice(shareStart, j)}`;
          // \\?\ and \\.\ name a device or a raw path, not a share.
          root.namespace = server === '?' || server === '.';
          root.uncWhole = j === len;
          root.end = j === len ? j : j + 1;
        }
      }
    }
  } else if (len > 1 && isDriveLetter(path[0]) && path[1] === ':') {
    root.device = path.slice(0, 2);
    root.end = 2;
    if (len > 2 && isWinSep(path[2])) {
      root.absolute = true;
      root.end = 3;
    }
  }
  return root;
}

const win32 = {
  sep: '\\',
  delimiter: ';',

  resolve(...args) {
    let device = '';
    let namespace = false;
    let tail = '';
    let absolute = false;
    for (let i = args.length - 1; i >= -1; i--) {
      let path;
      if (i >= 0) {
        path = args[i];
        validateString(path, `paths[${i}]`);
        if (path.length === 0) continue;
      } else if (device.length === 0) {
        path = process.cwd();
      } else {
        // Windows keeps a current folder per drive in hidden variables like "=C:".
        path = process.env[`=${device}`] || process.cwd();
        if (path.slice(0, 2).toLowerCase() !== device.toLowerCase() && path[2] === '\\') {
          path = `${device}\\`;
        }
      }
      const root = winRoot(path);
      if (root.device.length > 0) {
        if (device.length > 0) {
          if (root.device.toLowerCase() !== device.toLowerCase()) continue;
        } else {
          device = root.device;
          namespace = root.namespace;
        }
      }
      if (absolute) {
        if (device.length > 0) break;
      } else {
        tail = `${path.slice(root.end)}\\${tail}`;
        absolute = root.absolute || root.uncWhole;
        if (absolute && device.length > 0) break;
      }
    }
    tail = normalizeSegments(tail, !absolute, '\\', /[\\/]/);
    if (namespace && tail.length === 0) return device;
    return absolute ? `${device}\\${tail}` : `${device}${tail}` || '.';
  },

  normalize(path) {
    validateString(path, 'path');
    const len = path.length;
    if (len === 0) return '.';
    if (len === 1) return path === '/' ? '\\' : path;
    const root = winRoot(path);
    if (root.uncWhole) return root.namespace ? root.device : `${root.device}\\`;
    let tail = root.end < len
      ? normalizeSegments(path.slice(root.end), !root.absolute, '\\', /[\\/]/) : '';
    if (tail.length === 0 && !root.absolute) tail = '.';
    if (tail.length > 0 && isWinSep(path[len - 1])) tail += '\\';
    // A relative result must not read as a drive or a stream name ("ab:" or "x\\C:\\y"):
    // a colon that ends a segment gets the result a leading ".\\".
    if (!root.absolute && root.device.length === 0 && /:(?:[\\/]|$)/.test(path)) return `.\\${tail}`;
    return root.absolute ? `${root.device}\\${tail}` : `${root.device}${tail}`;
  },

  isAbsolute(path) {
    validateString(path, 'path');
    const len = path.length;
    if (len === 0) return false;
    return isWinSep(path[0]) || (len > 2 && isDriveLetter(path[0]) && path[1] === ':' && isWinSep(path[2]));
  },

  join(...args) {
    const parts = [];
    for (const arg of args) {
      validateString(arg, 'path');
      if (arg.length > 0) parts.push(arg);
    }
    if (parts.length === 0) return '.';
    let joined = parts.join('\\');
    // Only a first part that itself starts like a UNC path may produce one; otherwise
    // leading separators collapse to one.
    const first = parts[0];
    let leading = 0;
    let collapse = true;
    if (isWinSep(first[0])) {
      leading++;
      if (first.length > 1 && isWinSep(first[1])) {
        leading++;
        if (first.length > 2) {
          if (isWinSep(first[2])) leading++;
          else collapse = false;
        }
      }
    }
    if (collapse) {
      while (leading < joined.length && isWinSep(joined[leading])) leading++;
      if (leading >= 2) joined = `\\${joined.slice(leading)}`;
    }
    return win32.normalize(joined);
  },

  relative(from, to) {
    validateString(from, 'from');
    validateString(to, 'to');
    if (from === to) return '';
    const fromResolved = win32.resolve(from);
    const toResolved = win32.resolve(to);
    if (fromResolved === toResolved || fromResolved.toLowerCase() === toResolved.toLowerCase()) return '';
    // Paths without a first segment in common (other drives, other top folders) stay absolute.
    const rel = relativeSegments(fromResolved, toResolved, '\\', isWinSep, true);
    return rel === null ? toResolved : rel;
  },

  toNamespacedPath(path) {
    if (typeof path !== 'string' || path.length === 0) return path;
    const resolved = win32.resolve(path);
    if (resolved.length <= 2) return path;
    if (resolved[0] === '\\') {
      if (resolved[1] === '\\' && resolved[2] !== '?' && resolved[2] !== '.') {
        return `\\\\?\\UNC\\${resolved.slice(2)}`;
      }
    } else if (isDriveLetter(resolved[0]) && resolved[1] === ':' && resolved[2] === '\\') {
      return `\\\\?\\${resolved}`;
    }
    return resolved;
  },

  dirname(path) {
    validateString(path, 'path');
    const len = path.length;
    if (len === 0) return '.';
    const root = winRoot(path);
    if (root.uncWhole) return path;
    const rootLen = root.end;
    if (len === 1) return isWinSep(path[0]) ? path : '.';
    const [startPart, end] = lastSegment(path, rootLen, isWinSep);
    if (startPart === end || startPart === rootLen) return rootLen > 0 ? path.slice(0, rootLen) : '.';
    return path.slice(0, startPart - 1);
  },

  basename(path, suffix) {
    validateString(path, 'path');
    const start = path.length >= 2 && isDriveLetter(path[0]) && path[1] === ':' ? 2 : 0;
    const [startPart, end] = lastSegment(path, start, isWinSep);
    return stripSuffix(path, start, startPart, end, suffix);
  },

  extname(path) {
    validateString(path, 'path');
    const start = path.length >= 2 && isDriveLetter(path[0]) && path[1] === ':' ? 2 : 0;
    const [startPart, end] = lastSegment(path, start, isWinSep);
    return extOf(path.slice(startPart, end));
  },

  format(pathObject) {
    return formatPath('\\', pathObject);
  },

  parse(path) {
    validateString(path, 'path');
    if (path.length === 0) return { root: '', dir: '', base: '', ext: '', name: '' };
    return parseAfterRoot(path, winRoot(path).end, isWinSep);
  },
};

posix.win32 = win32.win32 = win32;
posix.posix = win32.posix = posix;

module.exports = typeof process === 'object' && process.platform === 'win32' ? win32 : posix;
