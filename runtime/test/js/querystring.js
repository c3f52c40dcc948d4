// querystring: parsing (repeats, missing parts, bad escapes, custom separators, maxKeys) and
// formatting (value kinds, arrays, escaping).
'use strict';
const qs = require('querystring');

for (const s of ['a=1&b=2&a=3', 'a&&b=', '=x&y', 'a=%zz&b=%E2%82%AC&c=%E2%82', 'a+b=c+d', 'a=1=2', '',
  '&&', '__proto__=1&constructor=2', 'a[]=1&a[]=2&a[]=3', 'x=%41%4', 'k=%F0%9F%98%80']) {
  const parsed = qs.parse(s);
  console.log(JSON.stringify(s), JSON.stringify(parsed), Object.getPrototypeOf(parsed) === null);
}
console.log(JSON.stringify(qs.parse('a:1;b:2', ';', ':')), JSON.stringify(qs.parse('a=1&b=2&c=3', null, null, { maxKeys: 2 })));
console.log(JSON.stringify(qs.parse('a==1&&b==2', '&&', '==')), JSON.stringify(qs.decode('a=%41', null, null, { decodeURIComponent: (s) => s.toLowerCase() })));
console.log(qs.stringify({ a: [1, 2], b: 'x y', c: true, d: null, e: undefined, f: {}, g: NaN, h: 10n, 'k é': '€!*()~' }));
console.log(qs.stringify({ a: 1, b: 2 }, ';', ':'), JSON.stringify(qs.stringify('x')), JSON.stringify(qs.stringify(null)));
console.log(qs.encode({ q: 'a/b' }, null, null, { encodeURIComponent: (s) => s.toUpperCase() }));
console.log(qs.escape('a b&c/é'), qs.escape(12), qs.unescape('a%20b%zz+%E2%82'), qs.unescapeBuffer('%41%4+b', true));
try {
  qs.escape('\ud800');
} catch (err) {
  console.log(err.name, err.code, err.message);
}
