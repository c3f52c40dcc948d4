// The console module and its Console class writing to streams of the script's
// own; output compared with node.
const { eq, throws } = require('./support/check');
const { Writable } = require('stream');

const early = console.Console;
eq(typeof early, 'function', 'console.Console before the console module is loaded');
eq(require('console'), console, 'the module is the global console');
eq(early, require('console').Console, 'the same class');
eq(require('node:console').Console, console.Console, 'Console is on the global console');

function collector() {
  const stream = new Writable({ write(chunk, encoding, done) { stream.text += chunk; done(); } });
  stream.text = '';
  return stream;
}

const out = collector();
const err = collector();
const c = new console.Console(out, err);
c.log('%s is %d', 'x', 42, { a: [1, 2] });
c.info('info'); c.debug('debug'); c.dirxml('dirxml');
c.error('to %s', 'errors'); c.warn('warned');
c.group('Group');
c.log('inside\nsecond line');
c.group();
c.error('deeper');
c.groupEnd(); c.groupEnd(); c.groupEnd();
c.log('back');
c.count(); c.count(); c.count('x'); c.countReset(); c.count();
c.assert(true, 'not shown'); c.assert(false, 'bad %d', 1); c.assert(false); c.assert(0, { a: 1 });
c.dir({ a: { b: { c: { d: 1 } } } }, { depth: 0 });
c.table([{ a: 1, b: 'x' }, { a: 2 }]);
c.table(5);
c.time('t'); c.timeLog('t', 'more'); c.timeEnd('t');
c.trace('traced %s', 'here');
console.log(JSON.stringify(out.text.replace(/t: [0-9.]+ms/g, 't: Nms')));
console.log(JSON.stringify(err.text.split('\n').slice(0, 5).filter((l) => !/^ +at /.test(l))));

// Called without new, options form, methods bound, a custom indentation.
const out2 = collector();
const { log, group } = console.Console({ stdout: out2, groupIndentation: 4 });
group('g'); log({ a: { b: 1 } });
console.log(JSON.stringify(out2.text));
console.log(Object.keys(console.Console.prototype).sort().join());

throws(() => new console.Console(), { code: 'ERR_CONSOLE_WRITABLE_STREAM', name: 'TypeError' }, 'no stream');
throws(() => new console.Console({ stdout: out, stderr: 5 }),
  { code: 'ERR_CONSOLE_WRITABLE_STREAM', message: 'Console expects a writable stream instance for stderr' },
  'a stderr that is not a stream');
throws(() => new console.Console({ stdout: out, inspectOptions: 5 }), { code: 'ERR_INVALID_ARG_TYPE' },
  'inspectOptions not an object');
