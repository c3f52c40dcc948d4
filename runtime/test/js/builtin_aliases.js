// The small built-ins that are another module or a part of one under a name of
// their own, and the few they add: plain, with "node:", and through import.
const { eq, throws } = require('./support/check');
const { Readable } = require('stream');

const same = [
  ['process', () => process],
  ['sys', () => require('util')],
  ['path/posix', () => require('path').posix],
  ['path/win32', () => require('path').win32],
  ['util/types', () => require('util').types],
  ['assert/strict', () => require('assert').strict],
];
for (const [name, expected] of same) {
  eq(require(name), expected(), `${name} is the object Node gives`);
  eq(require(`node:${name}`), require(name), `node:${name}`);
}

const timers = require('timers');
for (const name of ['setTimeout', 'clearTimeout', 'setImmediate', 'clearImmediate', 'setInterval', 'clearInterval']) {
  eq(timers[name], globalThis[name], `timers.${name} is the global`);
}
eq(timers.promises, require('timers/promises'), 'timers.promises');
eq(Object.getOwnPropertyDescriptor(timers, 'promises').enumerable, true, 'timers.promises is enumerable');

const constants = require('constants');
eq(Object.isFrozen(constants), true, 'constants is frozen');
for (const name of ['ENOENT', 'EACCES', 'SIGINT', 'SIGTERM', 'O_RDONLY', 'O_CREAT', 'S_IFMT', 'F_OK']) {
  eq(constants[name], name.startsWith('E') ? require('os').constants.errno[name]
    : name.startsWith('SIG') ? require('os').constants.signals[name] : require('fs').constants[name],
  `constants.${name}`);
}

const consumers = require('stream/consumers');
(async () => {
  eq((await import('node:timers')).default, timers, 'import of timers');
  eq((await import('node:path/posix')).join('a', 'b'), 'a/b', 'a named export of path/posix');
  eq((await import('node:process')).default, process, 'import of process');
  const bytes = () => Readable.from([Buffer.from('{"a":'), 'é', Buffer.from([0xc3]), Buffer.from([0xa9, 0x31]), '}']);
  eq(await consumers.text(Readable.from([Buffer.from([0xe2, 0x82]), Buffer.from([0xac])])), '€',
     'text joins a character split across chunks');
  eq((await consumers.buffer(bytes())).toString('hex'), '7b2261223ac3a9c3a9317d', 'buffer of strings and bytes');
  const ab = await consumers.arrayBuffer(bytes());
  eq(ab instanceof ArrayBuffer && ab.byteLength, 11, 'arrayBuffer');
  await consumers.json(Readable.from(['{"a":', '[1,2]}'])).then((v) => eq(JSON.stringify(v), '{"a":[1,2]}', 'json'));
  await consumers.json(Readable.from(['{'])).then(() => eq('parsed', 'a SyntaxError', 'json of bad text'),
    (e) => eq(e.name, 'SyntaxError', 'json of bad text'));
  eq(await consumers.text((async function* () { yield 'a'; yield new Uint8Array([98]); })()), 'ab',
     'any async iterable');
})();
