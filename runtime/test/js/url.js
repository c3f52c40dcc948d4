// url: WHATWG parsing (special and other schemes, hosts, percent-encoding,
// relative resolution), URLSearchParams kept in step with its URL, the file
// URL helpers and the legacy parse/format/resolve. Output compared with node.
'use strict';
const url = require('url');
const { eq, throws } = require('./support/check');

const cases = [
  ['https://user:pa ss@EXAMPLE.com:443/a/./b/../c?x=1 2&y=\'#f g`'],
  ['HTTP://example.com:8080'],
  ['http://example.com:80/'],
  ['http://ex%41mple.com/%7e/%zz'],
  ['http://a/b/c/d;p?q', undefined],
  ['g;x?y#s', 'http://a/b/c/d;p?q'],
  ['../../../g', 'http://a/b/c/d;p?q'],
  ['//g', 'http://a/b/c/d;p?q'],
  ['?y', 'http://a/b/c/d;p?q'],
  ['#s', 'http://a/b/c/d;p?q'],
  ['', 'http://a/b/c/d;p?q#f'],
  ['\\\\other\\x\\..\\y', 'http://a/b'],
  ['  http://x/\ty\n  '],
  ['http://[0:0:0:0:0:0:0:1]:1/'],
  ['http://[2001:db8:0:0:1:0:0:1]/'],
  ['http://[::ffff:192.168.0.1]/'],
  ['http://0x7f.1/'],
  ['http://3232235521/'],
  ['http://192.168.0.257/'],
  ['http://bücher.example/'],
  ['http://EXAMPLE.com./a'],
  ['mailto:Joe@Example.COM?subject=hi there'],
  ['data:text/plain,a b#c'],
  ['foo://Host:99/p a/t?q#f'],
  ['foo:/a/../b'],
  ['file:///C:/dir/../x.txt'],
  ['file://localhost/etc/hosts'],
  ['file:c:\\a\\b'],
  ['x.js', 'file:///home/u/app/'],
  ['/abs', 'file:///C:/dir/f'],
  ['ws://h/p?q'],
  ['blob:https://example.com/uuid'],
  ['http://a/%2e%2E/b/%2e/c'],
  ['http://a/ä?ä#ä'],
];
for (const [input, base] of cases) {
  try {
    const u = base === undefined ? new URL(input) : new URL(input, base);
    console.log(JSON.stringify([u.href, u.origin, u.protocol, u.username, u.password, u.host, u.hostname,
      u.port, u.pathname, u.search, u.hash]));
  } catch (err) {
    console.log(JSON.stringify(input), err.name, err.code, err.message);
  }
}

// Inputs that are not URLs.
for (const input of ['', 'no-scheme', 'http://', 'http://a:b:c/', 'http://[::1/', 'http://a b/',
  'http://x:70000/', 'http://%zz/', 'http://1.2.3.4.5.6/', 'https://[1:2:3:4:5:6:7:8:9]/']) {
  eq(URL.canParse(input), false, `not a URL: ${JSON.stringify(input)}`);
}
throws(() => new URL('nope'), { name: 'TypeError', code: 'ERR_INVALID_URL', message: 'Invalid URL', input: 'nope' },
  'invalid URL error');
throws(() => new URL('a', 'b'), { code: 'ERR_INVALID_URL' }, 'invalid base');
eq(URL.canParse('a', 'http://x/'), true, 'canParse with a base');

// Setters.
const s = new URL('http://u@h.com:81/p?q#h');
s.protocol = 'https';
s.port = '443';
s.hostname = 'Other.COM';
s.pathname = '/a b/../c';
s.search = 'x=1';
s.hash = 'frag';
s.username = 'me@';
s.password = 'p:w';
eq(s.href, 'https://me%40:p%3Aw@other.com/c?x=1#frag', 'setters');
s.protocol = 'mailto';
s.port = 'abc';
eq(s.href, 'https://me%40:p%3Aw@other.com/c?x=1#frag', 'setters that do not apply');
s.host = 'h:8080';
s.search = '';
s.hash = '';
eq(s.href, 'https://me%40:p%3Aw@h:8080/c', 'host with port, emptied search and hash');
s.href = 'http://new/';
eq(s.host + s.pathname, 'new/', 'href setter');
throws(() => { s.href = 'bad'; }, { code: 'ERR_INVALID_URL' }, 'href setter rejects');

// URLSearchParams, alone and attached.
const p = new URLSearchParams('?a=1&b=2+3&a=%26&c');
eq(p.toString(), 'a=1&b=2+3&a=%26&c=', 'parse and serialise');
eq(JSON.stringify([p.get('a'), p.getAll('a'), p.get('b'), p.get('zz'), p.has('c'), p.has('a', '2'), p.size]),
  '["1",["1","&"],"2 3",null,true,false,4]', 'getters');
p.set('a', 'x');
p.append('d', 'é ~*');
p.delete('b');
p.sort();
eq(p.toString(), 'a=x&c=&d=%C3%A9+%7E*', 'set, append, delete, sort');
eq([...p.keys()].join() + '|' + [...p.values()].join(), 'a,c,d|x,,é ~*', 'iterators');
eq(new URLSearchParams({ x: 1, y: 'a b' }).toString(), 'x=1&y=a+b', 'from a record');
eq(new URLSearchParams([['x', '1'], ['x', '2']]).toString(), 'x=1&x=2', 'from pairs');
throws(() => new URLSearchParams([['x']]), { code: 'ERR_INVALID_TUPLE' }, 'pair of one');
const owner = new URL('http://h/?b=2&a=1');
owner.searchParams.sort();
owner.searchParams.append('c', '?/');
eq(owner.search, '?a=1&b=2&c=%3F%2F', 'params write through to the URL');
owner.search = '?z=9';
eq(owner.searchParams.get('z'), '9', 'URL writes through to params');
owner.searchParams.delete('z');
eq(owner.href, 'http://h/', 'last param removed leaves no "?"');
console.log(String(new URLSearchParams('a=1')), Object.prototype.toString.call(new URL('http://h')));
console.log(JSON.stringify({ u: new URL('http://h/x') }));

// File URLs.
eq(url.fileURLToPath('file:///tmp/a%20b/c%23'), '/tmp/a b/c#', 'fileURLToPath');
eq(url.fileURLToPath(new URL('file://localhost/x')), '/x', 'fileURLToPath with localhost');
throws(() => url.fileURLToPath('http://x/'), { code: 'ERR_INVALID_URL_SCHEME' }, 'fileURLToPath of http');
throws(() => url.fileURLToPath('file://host/x'), { code: 'ERR_INVALID_FILE_URL_HOST' }, 'fileURLToPath with a host');
throws(() => url.fileURLToPath('file:///a%2fb'), { code: 'ERR_INVALID_FILE_URL_PATH' }, 'encoded slash');
eq(url.pathToFileURL('/tmp/a b#?%\\').href, 'file:///tmp/a%20b%23%3F%25%5C', 'pathToFileURL');
eq(url.pathToFileURL('/tmp/dir/').href, 'file:///tmp/dir/', 'pathToFileURL keeps the trailing slash');
eq(url.pathToFileURL('rel').href, new URL('rel', url.pathToFileURL(process.cwd() + '/')).href,
  'pathToFileURL resolves against the working folder');

// The legacy API.
const legacy = url.parse('http://user:pw@Host.com:8080/p/a/t/h?query=string&x=1#hash', true);
console.log(JSON.stringify([legacy.protocol, legacy.slashes, legacy.auth, legacy.host, legacy.port, legacy.hostname,
  legacy.hash, legacy.search, legacy.query, legacy.pathname, legacy.path, legacy.href]));
const relative = url.parse('/a/b?c=d');
console.log(JSON.stringify([relative.protocol, relative.host, relative.pathname, relative.search, relative.href]));
eq(url.format({ protocol: 'https', hostname: 'ex.com', port: 8, pathname: '/x', query: { a: 1, b: 'c d' } }),
  'https://ex.com:8/x?a=1&b=c%20d', 'format of an object');
eq(url.format(new URL('http://u:p@h/x?y#z'), { auth: false, search: false, fragment: false }), 'http://h/x',
  'format of a URL with options');
for (const [from, to] of [['/one/two/three', 'four'], ['http://example.com/', '/one'],
  ['http://example.com/one', '/two'], ['http://a/b/c', '../d'], ['http://a/b', 'https://c/d']]) {
  console.log(from, to, url.resolve(from, to));
}
eq(globalThis.URL, url.URL, 'the URL global is the module\'s');
eq(globalThis.URLSearchParams, url.URLSearchParams, 'the URLSearchParams global is the module\'s');

// Printed as Node prints them, nested ones indented.
console.log(new URL('https://a:b@x.com:8/p?q=1#h'));
console.log({ nested: new URL('http://x/') }, new URLSearchParams('a=1&b=2'), new URLSearchParams());
