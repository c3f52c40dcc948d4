// Built-ins for what norv has no ground for load, and what cannot work says so
// by name; the module built-in lists what there is. Checked against node where
// both agree, and on norv's own terms where node has the feature.
const { eq } = require('./support/check');
const isNode = !process.versions.norv && typeof process.versions.v8 === 'string';

const inspector = require('node:inspector');
eq(inspector.url(), undefined, 'no debugger listening');
eq(typeof inspector.Session, 'function', 'inspector.Session');
eq(typeof require('inspector/promises').Session, 'function', 'inspector/promises.Session');
eq(require('trace_events').getEnabledCategories(), undefined, 'no trace categories');
eq(typeof require('wasi').WASI, 'function', 'wasi.WASI');
eq(typeof require('repl').start, 'function', 'repl.start');
for (const [name, cls] of [['_stream_readable', 'Readable'], ['_stream_writable', 'Writable'],
  ['_stream_duplex', 'Duplex'], ['_stream_transform', 'Transform'], ['_stream_passthrough', 'PassThrough']]) {
  eq(require(name), require('stream')[cls], `${name} is stream.${cls}`);
}

const { builtinModules, isBuiltin } = require('module');
eq(Array.isArray(builtinModules) && builtinModules.includes('fs/promises'), true, 'builtinModules');
eq(builtinModules.some((name) => name.startsWith('internal/')), false, 'no internal names listed');
eq(builtinModules.every((name) => isBuiltin(name) && isBuiltin(`node:${name}`)), true, 'each listed name is built in');
eq(isBuiltin('fs/nope') || isBuiltin('./fs'), false, 'other names are not');
let loaded = 0;
for (const name of builtinModules) {
  if (isNode && ['wasi', 'repl'].includes(name)) continue;
  if (require(name) === require(`node:${name}`)) loaded++;
}
eq(loaded > 40, true, 'every listed name loads, plain and with node:');

if (!isNode) {
  const expectNotImplemented = (fn, what) => {
    try {
      fn();
      eq('returned', 'threw', what);
    } catch (err) {
      eq(`${err.code} ${err.message}`, `ERR_METHOD_NOT_IMPLEMENTED The ${what} method is not implemented`, what);
    }
  };
  expectNotImplemented(() => inspector.open(), 'inspector.open()');
  expectNotImplemented(() => new inspector.Session().post('Runtime.enable'), 'inspector.Session.post()');
  expectNotImplemented(() => require('trace_events').createTracing({ categories: ['v8'] }),
    'trace_events.createTracing()');
  expectNotImplemented(() => new (require('wasi').WASI)(), 'WASI()');
  expectNotImplemented(() => require('repl').start(), 'repl.start()');
} else {
  // Keeps both runs' output alike: node has all of these.
  for (const what of ['inspector.open()', 'inspector.Session.post()', 'trace_events.createTracing()', 'WASI()',
    'repl.start()']) {
    console.log(`ok ${what}`);
  }
}

// punycode is the npm package Node builds in.
const punycode = require('punycode');
eq(punycode.encode('mañana'), 'maana-pta', 'punycode.encode');
eq(punycode.toASCII('mañana.com'), 'xn--maana-pta.com', 'punycode.toASCII');
eq(punycode.toUnicode('xn--ls8h.la'), '💩.la', 'punycode.toUnicode');
eq(JSON.stringify(punycode.ucs2.decode('𝌆')), '[119558]', 'punycode.ucs2');

// cluster: always the primary.
const cluster = require('cluster');
eq(`${cluster.isPrimary} ${cluster.isMaster} ${cluster.isWorker}`, 'true true false', 'cluster roles');
eq(Object.keys(cluster.workers).length, 0, 'no workers');
cluster.setupPrimary({ exec: 'worker.js' });
eq(cluster.settings.exec, 'worker.js', 'setupPrimary keeps its settings');
cluster.disconnect(() => console.log('disconnected'));
if (!isNode) {
  try {
    cluster.fork();
    eq('forked', 'threw', 'cluster.fork()');
  } catch (err) {
    eq(err.code, 'ERR_METHOD_NOT_IMPLEMENTED', 'cluster.fork()');
  }
} else {
  console.log('ok cluster.fork()');
}
