// crypto: the published known-answer vectors for every hash, HMAC and
// PBKDF2, encodings, copies, the random sources' shapes and ranges, the web
// crypto object, and Node's errors.
'use strict';

const { eq, throws } = require('./support/check');
const crypto = require('crypto');

const hex = (text) => Buffer.from(text, 'hex');
const digest = (algorithm, data) => crypto.createHash(algorithm).update(data).digest('hex');

// FIPS 180-2 and RFC 1321.
const m448 = 'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq';
const m896 = 'abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs' +
  'mnopqrstnopqrstu';
const hashVectors = [
  ['md5', '', 'd41d8cd98f00b204e9800998ecf8427e'],
  ['md5', 'a', '0cc175b9c0f1b6a831c399e269772661'],
  ['md5', 'abc', '900150983cd24fb0d6963f7d28e17f72'],
  ['md5', 'message digest', 'f96b697d7cb7938d525a2f31aaf161d0'],
  ['md5', 'abcdefghijklmnopqrstuvwxyz', 'c3fcd3d76192e4007dfb496cca67e13b'],
  ['md5', 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789', 'd174ab98d277d9f5a5611c2c9f419d9f'],
  ['md5', '1234567890'.repeat(8), '57edf4a22be3c955ac49da2e2107b67a'],
  ['sha1', 'abc', 'a9993e364706816aba3e25717850c26c9cd0d89d'],
  ['sha1', '', 'da39a3ee5e6b4b0d3255bfef95601890afd80709'],
  ['sha1', m448, '84983e441c3bd26ebaae4aa1f95129e5e54670f1'],
  ['sha256', 'abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ['sha256', '', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
  ['sha256', m448, '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1'],
  ['sha256', 'a'.repeat(1e6), 'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0'],
  ['sha384', 'abc', 'cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7'],
  ['sha384', m896, '09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039'],
  ['sha512', 'abc', 'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd' +
    '454d4423643ce80e2a9ac94fa54ca49f'],
  ['sha512', m896, '8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a' +
    'c7d329eeb6dd26545e96e55b874be909'],
];
for (const [algorithm, data, expected] of hashVectors) {
  eq(digest(algorithm, data), expected, `${algorithm} of ${data.length} bytes`);
}

// RFC 4231 cases 1-4, 6 and 7 (SHA-2), RFC 2202 cases 1-3 (MD5, SHA-1).
const text = (s) => Buffer.from(s);
const rfc4231 = [
  [hex('0b'.repeat(20)), text('Hi There')],
  [text('Jefe'), text('what do ya want for nothing?')],
  [hex('aa'.repeat(20)), hex('dd'.repeat(50))],
  [hex('0102030405060708090a0b0c0d0e0f10111213141516171819'), hex('cd'.repeat(50))],
  [hex('aa'.repeat(131)), text('Test Using Larger Than Block-Size Key - Hash Key First')],
  [hex('aa'.repeat(131)), text('This is a test using a larger than block-size key and a larger than block-size data. ' +
    'The key needs to be hashed before being used by the HMAC algorithm.')],
];
const hmacVectors = {
  sha256: ['b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7',
    '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843',
    '773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe',
    '82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b',
    '60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54',
    '9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2'],
  sha384: ['afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6',
    'af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649',
    '88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27',
    '3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb',
    '4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952',
    '6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e'],
  sha512: ['87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4' +
    'be9d914eeb61f1702e696c203a126854',
  '164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd' +
    'caeab1a34d4a6b4b636e070a38bce737',
  'fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807' +
    'b946a337bee8942674278859e13292fb',
  'b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063' +
    'a5f19741120c4f2de2adebeb10a298dd',
  '80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52' +
    '95e64f73f63f0aec8b915a985d786598',
  'e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15' +
    '134676fb6de0446065c97440fa8c6a58'],
};
for (const [algorithm, expected] of Object.entries(hmacVectors)) {
  rfc4231.forEach(([key, data], i) => {
    eq(crypto.createHmac(algorithm, key).update(data).digest('hex'), expected[i], `HMAC-${algorithm} RFC 4231 #${i}`);
  });
}
const rfc2202 = {
  md5: [[hex('0b'.repeat(16)), '9294727a3638bb1c13f48ef8158bfc9d'], ['Jefe', '750c783e6ab0b503eaa86e310a5db738'],
    [hex('aa'.repeat(16)), '56be34521d144c88dbb8c733f0e8b3f6']],
  sha1: [[hex('0b'.repeat(20)), 'b617318655057264e28bc0b6fb378c8ef146be00'],
    ['Jefe', 'effcdf6ae5eb2fa2d27416d5f184df9c259a7c79'],
    [hex('aa'.repeat(20)), '125d7342b9ac11cd91a39af48aa17b4f63f175d3']],
};
const rfc2202Data = [text('Hi There'), text('what do ya want for nothing?'), hex('dd'.repeat(50))];
for (const [algorithm, cases] of Object.entries(rfc2202)) {
  cases.forEach(([key, expected], i) => {
    eq(crypto.createHmac(algorithm, key).update(rfc2202Data[i]).digest('hex'), expected,
      `HMAC-${algorithm} RFC 2202 #${i}`);
  });
}
eq(crypto.createHmac('sha256', '').update('x').digest('hex'),
  crypto.createHmac('sha256', Buffer.alloc(0)).update('x').digest('hex'), 'HMAC with an empty key');

// Input and output encodings; updates in pieces; any byte view.
eq(crypto.createHash('sha256').update('6162', 'hex').update('Yw==', 'base64').digest('hex'), hashVectors[10][2],
  'update with hex and base64 input');
eq(crypto.createHash('md5').update('\u00e9', 'latin1').digest('hex'), digest('md5', Buffer.from([0xe9])),
  'update with latin1 input');
eq(crypto.createHash('md5').update('\u00e9').digest('hex'), digest('md5', Buffer.from([0xc3, 0xa9])),
  'strings are UTF-8 by default');
const abc = crypto.createHash('sha1').update('abc');
eq(abc.copy().digest('base64'), 'qZk+NkcGgWq6PiVxeFDCbJzQ2J0=', 'digest in base64');
eq(abc.copy().digest('base64url'), 'qZk-NkcGgWq6PiVxeFDCbJzQ2J0', 'digest in base64url');
eq(abc.copy().digest('latin1').length, 20, 'digest in latin1');
const raw = abc.copy().digest();
eq(Buffer.isBuffer(raw) && raw.toString('hex'), hashVectors[7][2], 'digest() gives a Buffer');
const piecewise = crypto.createHash('sha512');
for (const piece of ['a', 'b', 'c']) piecewise.update(piece);
eq(piecewise.digest('hex'), hashVectors[16][2], 'updates in pieces');
const bytes = new Uint8Array([0x61, 0x62, 0x63]);
const views = [bytes, new DataView(bytes.buffer), new Uint16Array(new Uint8Array([0x61, 0x62, 0x63, 0]).buffer, 0, 1),
  new Uint8Array([0, 0x61, 0x62, 0x63]).subarray(1)];
eq(views.map((v) => digest('md5', v)).join(), [hashVectors[2][2], hashVectors[2][2], digest('md5', 'ab'),
  hashVectors[2][2]].join(), 'typed arrays, DataViews and offsets');

const base = crypto.createHash('sha256').update('ab');
const copy = base.copy();
base.update('c');
copy.update('x');
eq(base.digest('hex'), hashVectors[10][2], 'the original after a copy');
eq(copy.digest('hex'), digest('sha256', 'abx'), 'a copy goes its own way');
eq(digest('SHA256', 'abc') + digest('RSA-SHA256', 'abc'), hashVectors[10][2].repeat(2),
  'names in any case, RSA- names');
eq(crypto.hash('sha1', 'abc'), hashVectors[7][2], 'crypto.hash');
eq(crypto.hash('md5', 'abc', 'base64'), 'kAFQmDzST7DWlj99KOF/cg==', 'crypto.hash with an encoding');
eq(['md5', 'sha1', 'sha256', 'sha384', 'sha512'].every((h) => crypto.getHashes().includes(h)), true, 'getHashes');
eq(crypto.createHash('md5') instanceof crypto.Hash, true, 'Hash');
eq(crypto.createHmac('md5', 'k') instanceof crypto.Hmac, true, 'Hmac');

const spent = crypto.createHash('md5');
spent.digest();
const finalized = { name: 'Error', code: 'ERR_CRYPTO_HASH_FINALIZED', message: 'Digest already called' };
throws(() => spent.update('x'), finalized, 'update after digest');
throws(() => spent.digest(), finalized, 'digest twice');
throws(() => spent.copy(), finalized, 'copy after digest');
const spentHmac = crypto.createHmac('sha1', 'k');
spentHmac.digest();
eq(spentHmac.digest('hex'), '', 'an HMAC digest twice is empty');
throws(() => spentHmac.update('x'), finalized, 'HMAC update after digest');
throws(() => crypto.createHash('nope'), { name: 'Error', message: 'Digest method not supported' }, 'unknown hash');
throws(() => crypto.createHmac('nope', 'k'), { name: 'TypeError', code: 'ERR_CRYPTO_INVALID_DIGEST',
  message: 'Invalid digest: nope' }, 'unknown HMAC digest');
throws(() => crypto.createHash('md5').update(5), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "data" argument must be of type string or an instance of Buffer, TypedArray, or DataView. ' +
    'Received type number (5)' }, 'update with a number');
throws(() => crypto.createHash(1), { code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "algorithm" argument must be of type string. Received type number (1)' }, 'algorithm not a string');

// PBKDF2: RFC 6070 (HMAC-SHA1) and a SHA-256 vector.
const pbkdf2Vectors = [
  ['password', 'salt', 1, 20, 'sha1', '0c60c80f961f0e71f3a9b524af6012062fe037a6'],
  ['password', 'salt', 4096, 20, 'sha1', '4b007901b765489abead49d926f721d065a429c1'],
  ['passwordPASSWORDpassword', 'saltSALTsaltSALTsaltSALTsaltSALTsalt', 4096, 25, 'sha1',
    '3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038'],
  ['pass\0word', 'sa\0lt', 4096, 16, 'sha1', '56fa6aa75548099dcc37d7f03425e0c3'],
  ['passwd', 'salt', 1, 64, 'sha256', '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' +
    '49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783'],
];
for (const [password, salt, iterations, keylen, algorithm, expected] of pbkdf2Vectors) {
  eq(crypto.pbkdf2Sync(password, salt, iterations, keylen, algorithm).toString('hex'), expected,
    `pbkdf2Sync ${algorithm} ${iterations} iterations`);
}
eq(crypto.pbkdf2Sync('p', 's', 1, 0, 'sha1').length, 0, 'pbkdf2 of no bytes');
throws(() => crypto.pbkdf2Sync('a', 'b', 1, 10, 'nope'), { name: 'TypeError', code: 'ERR_CRYPTO_INVALID_DIGEST',
  message: 'Invalid digest: nope' }, 'pbkdf2 with an unknown digest');
throws(() => crypto.pbkdf2Sync('a', 'b', 0, 10, 'sha1'), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "iterations" is out of range. It must be >= 1 && <= 2147483647. Received 0' },
'pbkdf2 with no iterations');
throws(() => crypto.pbkdf2Sync('a', 'b', 1, -1, 'sha1'), { code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "keylen" is out of range. It must be >= 0 && <= 2147483647. Received -1' },
'pbkdf2 with a negative length');
const typeErrors = [
  [() => crypto.createHmac('sha1', 5), 'The "key" argument must be of type string or an instance of ArrayBuffer, ' +
    'Buffer, TypedArray, DataView, KeyObject, or CryptoKey. Received type number (5)'],
  [() => crypto.createHmac(5, 'k'), 'The "hmac" argument must be of type string. Received type number (5)'],
  [() => crypto.pbkdf2Sync(5, 's', 1, 1, 'sha1'), 'The "password" argument must be of type string or an instance ' +
    'of ArrayBuffer, Buffer, TypedArray, or DataView. Received type number (5)'],
  [() => crypto.pbkdf2Sync('p', 5, 1, 1, 'sha1'), 'The "salt" argument must be of type string or an instance ' +
    'of ArrayBuffer, Buffer, TypedArray, or DataView. Received type number (5)'],
  [() => crypto.pbkdf2('p', 's', 1, 1, 'sha1'), 'The "callback" argument must be of type function. Received undefined'],
  [() => crypto.randomFillSync(5), 'The "buf" argument must be an instance of ArrayBuffer or ArrayBufferView. ' +
    'Received type number (5)'],
  [() => crypto.hash('sha1', 5), 'The "input" argument must be of type string or an instance of Buffer, ' +
    'TypedArray, or DataView. Received type number (5)'],
];
typeErrors.forEach(([fn, message], i) => {
  throws(fn, { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE', message }, `argument type error #${i}`);
});

// Random values.
const random = crypto.randomBytes(32);
eq(Buffer.isBuffer(random) && random.length, 32, 'randomBytes gives a Buffer of the size');
eq(crypto.randomBytes(32).equals(random), false, 'two draws differ');
eq(crypto.randomBytes(0).length, 0, 'randomBytes(0)');
throws(() => crypto.randomBytes(-1), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "size" is out of range. It must be >= 0 && <= 2147483647. Received -1' }, 'negative size');
throws(() => crypto.randomBytes('1'), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "size" argument must be of type number. Received type string (\'1\')' }, 'size as a string');

const counts = [0, 0, 0];
let inRange = true;
for (let i = 0; i < 3000; i++) {
  const n = crypto.randomInt(3);
  if (n < 0 || n > 2 || !Number.isInteger(n)) inRange = false;
  else counts[n]++;
}
eq(inRange && counts.every((c) => c > 800), true, 'randomInt(3) covers 0..2 evenly');
let wide = true;
for (let i = 0; i < 1000; i++) {
  const n = crypto.randomInt(-5, 2 ** 47);
  if (n < -5 || n >= 2 ** 47 || !Number.isInteger(n)) wide = false;
}
eq(wide, true, 'randomInt over a 48-bit range');
throws(() => crypto.randomInt(5, 5), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE',
  message: 'The value of "max" is out of range. It must be greater than the value of "min" (5). Received 5' },
'randomInt with max = min');
throws(() => crypto.randomInt(0, 2 ** 49), { code: 'ERR_OUT_OF_RANGE', message: 'The value of "max - min" is ' +
  'out of range. It must be <= 281474976710655. Received 562_949_953_421_312' }, 'randomInt range too wide');
throws(() => crypto.randomInt('x'), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE',
  message: 'The "max" argument must be a safe integer. Received type string (\'x\')' }, 'randomInt of a string');

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const uuids = new Set();
for (let i = 0; i < 100; i++) uuids.add(crypto.randomUUID());
eq([...uuids].every((u) => uuidPattern.test(u)) && uuids.size, 100, 'randomUUID: version 4, all different');

eq(crypto.timingSafeEqual(Buffer.from('abc'), new Uint8Array([0x61, 0x62, 0x63])), true, 'timingSafeEqual, equal');
eq(crypto.timingSafeEqual(Buffer.from('abc'), Buffer.from('abd')), false, 'timingSafeEqual, different');
throws(() => crypto.timingSafeEqual(Buffer.from('a'), Buffer.from('ab')), { name: 'RangeError',
  code: 'ERR_CRYPTO_TIMING_SAFE_EQUAL_LENGTH', message: 'Input buffers must have the same byte length' },
'timingSafeEqual of different lengths');
throws(() => crypto.timingSafeEqual('a', Buffer.from('a')), { code: 'ERR_INVALID_ARG_TYPE' },
  'timingSafeEqual of a string');

const filled = crypto.randomFillSync(new Uint32Array(8), 2, 4);
eq(filled[0] === 0 && filled[1] === 0 && filled[6] === 0 && filled[7] === 0, true,
  'randomFillSync fills only the range asked');

// The web crypto object.
eq(globalThis.crypto, crypto.webcrypto, 'globalThis.crypto is webcrypto');
eq(Object.prototype.toString.call(globalThis.crypto), '[object Crypto]', 'a Crypto');
const values = globalThis.crypto.getRandomValues(new Uint16Array(4));
eq(values instanceof Uint16Array && values.length, 4, 'getRandomValues returns its array');
eq(uuidPattern.test(globalThis.crypto.randomUUID()), true, 'crypto.randomUUID');
throws(() => crypto.getRandomValues(new Float32Array(2)), { name: 'TypeMismatchError',
  message: 'The data argument must be an integer-type TypedArray' }, 'getRandomValues of floats');
throws(() => crypto.getRandomValues(new Uint8Array(65537)), { name: 'QuotaExceededError',
  message: 'The requested length exceeds 65,536 bytes' }, 'getRandomValues past 64 KiB');
throws(() => globalThis.crypto.getRandomValues.call(null, new Uint8Array(2)), { name: 'TypeError',
  code: 'ERR_INVALID_THIS', message: 'Value of "this" must be of type Crypto' }, 'getRandomValues unbound');

// The asynchronous forms: callbacks after the caller has returned.
const order = [];
crypto.randomBytes(8, (error, buffer) => order.push(`randomBytes ${error} ${buffer.length}`));
crypto.randomInt(10, (error, n) => order.push(`randomInt ${error} ${n >= 0 && n < 10}`));
crypto.pbkdf2('password', 'salt', 2, 20, 'sha1', (error, key) => order.push(`pbkdf2 ${error} ${key.toString('hex')}`));
crypto.randomFill(new Uint8Array(4), (error, array) => order.push(`randomFill ${error} ${array.length}`));
globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc')).then((result) => {
  order.push(`subtle ${Buffer.from(result).toString('hex') === hashVectors[10][2]} ${result instanceof ArrayBuffer}`);
});
globalThis.crypto.subtle.digest({ name: 'sha-1' }, new Uint8Array([0x61, 0x62, 0x63]))
  .then((result) => order.push(`subtle sha-1 ${Buffer.from(result).toString('hex')}`));
globalThis.crypto.subtle.digest('md5', new Uint8Array(1))
  .catch((error) => order.push(`subtle md5 ${error.name} ${error.message}`));
globalThis.crypto.subtle.digest('SHA-256', 'abc')
  .catch((error) => order.push(`subtle string ${error.name} ${error.code}`));
throws(() => crypto.pbkdf2('a', 'b', 1, 1, 'nope', () => {}), { code: 'ERR_CRYPTO_INVALID_DIGEST' },
  'pbkdf2 with an unknown digest throws at once');
throws(() => crypto.randomBytes(1, 'no'), { code: 'ERR_INVALID_ARG_TYPE' }, 'randomBytes with a bad callback');
order.push('sync');
const hashStream = crypto.createHash('sha256');
hashStream.setEncoding('hex');
hashStream.on('data', (data) => order.push(`hash stream ${data === hashVectors[10][2]}`));
hashStream.write('a');
hashStream.end(Buffer.from('bc'));
const hmacStream = crypto.createHmac('sha256', 'Jefe');
hmacStream.on('finish', () => order.push(`hmac stream ${hmacStream.read().toString('hex') === hmacVectors.sha256[1]}`));
hmacStream.end('what do ya want for nothing?');

eq(hashStream instanceof require('stream').Transform, true, 'a Hash is a Transform stream');
// Printed at exit in name order: which finishes first is not fixed.
process.on('exit', () => {
  eq(order[0], 'sync', 'callbacks come after the caller has returned');
  for (const line of order.sort()) console.log(line);
});
