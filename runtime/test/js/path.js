// path: every function of both flavours over a table of awkward inputs, plus argument errors.
'use strict';
const path = require('path');

const inputs = ['', '.', '..', '/', '//', '///', 'a', 'a/', 'a//b', '/a/b/', '//a', '/a//',
  'a/b//c//', './a/../../b', '/../a', 'a/./b/.', '.js', 'a.js', 'a.b.c', 'a.', '..a', '...',
  '.a.b', 'dir/.hidden', 'C:', 'C:\\', 'C:a', 'c:/x/y.txt', 'C:\\a\\..\\..\\b', 'C:..\\x',
  '\\\\srv\\sh', '\\\\srv\\sh\\', '\\\\srv\\sh\\x\\..\\y', '\\\\srv', '\\\\?\\C:\\x',
  '\\a\\b', 'a\\b/c', '\\\\\\x', '/\\x', 'C:\\a\\', '\\\\?\\C:\\x\\..\\y', '\\\\.\\pipe\\x', '//?/ a',
  '\\\\?\\C:', 'ab:', 'ab:c', 'x\\ab:\\..', '?:', 'a:'];

const show = (v) => JSON.stringify(v);
for (const flavour of ['posix', 'win32']) {
  const p = path[flavour];
  for (const input of inputs) {
    const row = ['normalize', 'dirname', 'basename', 'extname', 'isAbsolute', 'parse']
      .map((fn) => show(p[fn](input)));
    console.log(flavour, show(input), row.join(' '));
  }
}

const pairs = [['/a/b', '/a/b/c'], ['/a/b/c', '/a'], ['/', '/x'], ['/a', '/a'], ['a', 'b'],
  ['/a/bc', '/a/b'], ['C:\\a\\B', 'c:\\a\\b\\c'], ['C:\\a', 'D:\\a'], ['C:\\x\\y', 'C:\\'],
  ['\\\\s\\h\\a', '\\\\s\\h\\b'], ['', '/x'], ['/x/', '/x//y/']];
for (const flavour of ['posix', 'win32']) {
  const p = path[flavour];
  for (const [from, to] of pairs) console.log(flavour, 'relative', show(from), show(to), show(p.relative(from, to)));
  const joins = [['a', 'b'], ['/a', '../..', 'b'], ['', ''], [], ['a', '', 'b/'], ['//srv', 'share'],
    ['\\\\', 'x'], ['C:', 'x'], ['/', '//x'], ['a', '..', '..']];
  for (const args of joins) console.log(flavour, 'join', show(args), show(p.join(...args)));
  const resolves = [['/a', 'b', '../c'], ['/a', '/b'], ['C:\\a', 'D:b'], ['C:\\a', 'b', 'C:c'],
    ['\\\\s\\h', 'x'], ['/x', ''], ['\\\\?\\C:\\'], ['x', 'ab:']];
  for (const args of resolves) console.log(flavour, 'resolve', show(args), show(p.resolve(...args)));
  console.log(flavour, 'basename', show(p.basename('/a/b.js', '.js')), show(p.basename('a', 'a')),
    show(p.basename('/a/a', 'a')), show(p.basename('abc', 'bc')), show(p.basename('x.js', '.JS')),
    show(p.basename('C:foo.txt', '.txt')), show(p.basename('//', 'x')), show(p.basename('c:/', '//')));
  console.log(flavour, 'format', p.format({ name: 'a', ext: 'js' }), p.format({ root: '/', name: 'a', ext: '.js' }),
    p.format({ dir: '/x', base: 'b' }), p.format({ root: 'C:\\', name: 'x' }), show(p.format({})));
  console.log(flavour, p.sep, p.delimiter, p.toNamespacedPath('C:\\a\\b'), p.toNamespacedPath('\\\\s\\h\\x'));
}

// Relative resolution against the working folder.
console.log(path.resolve('x') === path.join(process.cwd(), 'x'), path.relative(process.cwd(), 'y'));
console.log(path === path.posix || path === path.win32, path.posix.win32 === path.win32);

for (const bad of [() => path.join('a', 1), () => path.resolve(null), () => path.basename('a', 5),
  () => path.format(null), () => path.relative('a', {}), () => path.win32.dirname(undefined)]) {
  try {
    bad();
    console.log('no error');
  } catch (e) {
    console.log(e.name, e.code, e.message);
  }
}
for (const [from, to] of [['C:\\a', 'C:\\b'], ['\\a', '\\b'], ['C:\\', 'C:\\x'], ['\\\\s\\h', '\\\\s\\h\\x'],
  ['\\\\s\\h\\x', '\\\\t\\h\\x'], ['C:\\A\\b', 'c:\\a\\B\\c']]) {
  console.log('win32 relative', show(from), show(to), show(path.win32.relative(from, to)));
}
