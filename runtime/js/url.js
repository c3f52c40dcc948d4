// url: the WHATWG URL and URLSearchParams, the file URL helpers, and the legacy
// url.parse/format/resolve.
const parser = require('internal/url_parser');
const { codes, makeNodeError } = require('internal/errors');

const { ERR_INVALID_ARG_TYPE, ERR_MISSING_ARGS } = codes;
const ERR_INVALID_URL = makeNodeError('ERR_INVALID_URL', TypeError, 'Invalid URL');
const ERR_INVALID_URL_SCHEME = makeNodeError('ERR_INVALID_URL_SCHEME', TypeError,
  (scheme) => `The URL must be of scheme ${scheme}`);
const ERR_INVALID_FILE_URL_HOST = makeNodeError('ERR_INVALID_FILE_URL_HOST', TypeError,
  (platform) => `File URL host must be "localhost" or empty on ${platform}`);
const ERR_INVALID_FILE_URL_PATH = makeNodeError('ERR_INVALID_FILE_URL_PATH', TypeError,
  (why) => `File URL path ${why}`);
const ERR_INVALID_TUPLE = makeNodeError('ERR_INVALID_TUPLE', TypeError,
  (name, value) => `${name} must be an iterable ${value} tuple`);

const kRecord = Symbol('url record');
const kParams = Symbol('url search params');
const kList = Symbol('list');
const kOwner = Symbol('owner');
const inspectCustom = Symbol.for('nodejs.util.inspect.custom');

function invalidUrl(input) {
  const err = new ERR_INVALID_URL();
  err.input = input;
  return err;
}

function toUSVString(v) {
  const s = String(v);
  return typeof s.toWellFormed === 'function' ? s.toWellFormed() : s;
}

function parseBase(base) {
  if (base === undefined) return undefined;
  const record = parser.parse(toUSVString(base));
  if (!record) throw invalidUrl(String(base));
  return record;
}

// application/x-www-form-urlencoded
function parseForm(text) {
  const list = [];
  for (const piece of text.split('&')) {
    if (piece === '') continue;
    const eq = piece.indexOf('=');
    const name = eq < 0 ? piece : piece.slice(0, eq);
    const value = eq < 0 ? '' : piece.slice(eq + 1);
    list.push([parser.percentDecode(name.replace(/\+/g, ' ')), parser.percentDecode(value.replace(/\+/g, ' '))]);
  }
  return list;
}

function serializeForm(list) {
  const { FORM } = parser.sets;
  return list.map(([n, v]) => parser.encode(n, FORM, true) + '=' + parser.encode(v, FORM, true)).join('&');
}

class URLSearchParams {
  constructor(init = undefined) {
    this[kList] = [];
    this[kOwner] = null;
    if (init === undefined || init === null) return;
    if (typeof init === 'object' || typeof init === 'function') {
      if (typeof init[Symbol.iterator] === 'function') {
        for (const pair of init) {
          if (pair === null || typeof pair !== 'object' || typeof pair[Symbol.iterator] !== 'function')
            throw new ERR_INVALID_ARG_TYPE('Query pairs', 'iterable', pair);
          const entry = Array.from(pair);
          if (entry.length !== 2) throw new ERR_INVALID_TUPLE('Each query pair', '[name, value]');
          this[kList].push([toUSVString(entry[0]), toUSVString(entry[1])]);
        }
      } else {
        for (const key of Reflect.ownKeys(init)) {
          if (typeof key !== 'string' || !Object.prototype.propertyIsEnumerable.call(init, key)) continue;
          this[kList].push([toUSVString(key), toUSVString(init[key])]);
        }
      }
      return;
    }
    let text = toUSVString(init);
    if (text.startsWith('?')) text = text.slice(1);
    this[kList] = parseForm(text);
  }

  #update() {
    const owner = this[kOwner];
    if (!owner) return;
    const text = serializeForm(this[kList]);
    owner[kRecord].query = text === '' ? null : text;
  }

  get size() { return this[kList].length; }

  append(name, value) {
    if (arguments.length < 2) throw new ERR_MISSING_ARGS('name', 'value');
    this[kList].push([toUSVString(name), toUSVString(value)]);
    this.#update();
  }

  delete(name, value) {
    if (arguments.length < 1) throw new ERR_MISSING_ARGS('name');
    name = toUSVString(name);
    if (value !== undefined) value = toUSVString(value);
    this[kList] = this[kList].filter(([n, v]) => n !== name || (value !== undefined && v !== value));
    this.#update();
  }

  get(name) {
    if (arguments.length < 1) throw new ERR_MISSING_ARGS('name');
    name = toUSVString(name);
    const found = this[kList].find(([n]) => n === name);
    return found ? found[1] : null;
  }

  getAll(name) {
    if (arguments.length < 1) throw new ERR_MISSING_ARGS('name');
    name = toUSVString(name);
    return this[kList].filter(([n]) => n === name).map(([, v]) => v);
  }

  has(name, value) {
    if (arguments.length < 1) throw new ERR_MISSING_ARGS('name');
    name = toUSVString(name);
    if (value !== undefined) value = toUSVString(value);
    return this[kList].some(([n, v]) => n === name && (value === undefined || v === value));
  }

  set(name, value) {
    if (arguments.length < 2) throw new ERR_MISSING_ARGS('name', 'value');
    name = toUSVString(name);
    value = toUSVString(value);
    const list = this[kList];
    const first = list.findIndex(([n]) => n === name);
    if (first < 0) list.push([name, value]);
    else {
      list[first][1] = value;
      this[kList] = list.filter(([n], i) => i <= first || n !== name);
    }
    this.#update();
  }

  sort() {
    // Stable, by UTF-16 code units of the names.
    this[kList] = this[kList].map((e, i) => [e, i])
      .sort(([a, i], [b, j]) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : i - j)).map(([e]) => e);
    this.#update();
  }

  forEach(callback, thisArg = undefined) {
    if (typeof callback !== 'function') throw new ERR_INVALID_ARG_TYPE('callback', 'Function', callback);
    for (let i = 0; i < this[kList].length; i++) {
      const [n, v] = this[kList][i];
      callback.call(thisArg, v, n, this);
    }
  }

  *entries() { for (let i = 0; i < this[kList].length; i++) yield this[kList][i].slice(); }
  *keys() { for (let i = 0; i < this[kList].length; i++) yield this[kList][i][0]; }
  *values() { for (let i = 0; i < this[kList].length; i++) yield this[kList][i][1]; }
  [Symbol.iterator]() { return this.entries(); }

  toString() { return serializeForm(this[kList]); }

  [inspectCustom](depth, options) {
    const inspect = require('util').inspect;
    if (this[kList].length === 0) return 'URLSearchParams {}';
    const parts = this[kList].map(([n, v]) => `${inspect(n)} => ${inspect(v)}`);
    return `URLSearchParams { ${parts.join(', ')} }`;
  }
}
Object.defineProperty(URLSearchParams.prototype, Symbol.toStringTag, { value: 'URLSearchParams', configurable: true });


function reparseQuery(url) {
  const params = url[kParams];
  if (params) params[kList] = parseForm(url[kRecord].query || '');
}

class URL {
  constructor(input, base = undefined) {
    if (arguments.length < 1) throw new ERR_MISSING_ARGS('url');
    input = toUSVString(input);
    const baseRecord = parseBase(base);
    const record = parser.parse(input, baseRecord);
    if (!record) {
      const err = invalidUrl(input);
      if (base !== undefined) err.base = String(base);
      throw err;
    }
    this[kRecord] = record;
    this[kParams] = null;
  }

  static canParse(input, base = undefined) {
    try {
      return parser.parse(toUSVString(input), parseBase(base)) !== null;
    } catch {
      return false;
    }
  }

  get href() { return parser.serialize(this[kRecord]); }
  set href(value) {
    const record = parser.parse(toUSVString(value));
    if (!record) throw invalidUrl(String(value));
    this[kRecord] = record;
    reparseQuery(this);
  }

  get origin() {
    const r = this[kRecord];
    if (r.scheme === 'blob') {
      try { return new URL(parser.serializePath(r)).origin; } catch { return 'null'; }
    }
    if (!parser.isSpecialScheme(r.scheme) || r.scheme === 'file') return 'null';
    return r.scheme + '://' + r.host + (r.port !== null ? ':' + r.port : '');
  }

  get protocol() { return this[kRecord].scheme + ':'; }
  set protocol(value) {
    const m = /^([a-zA-Z][a-zA-Z0-9+.-]*)(:|$)/.exec(toUSVString(value));
    if (!m) return;
    const r = this[kRecord];
    const scheme = m[1].toLowerCase();
    if (parser.isSpecialScheme(r.scheme) !== parser.isSpecialScheme(scheme)) return;
    if (scheme === 'file' && (r.username || r.password || r.port !== null)) return;
    if (r.scheme === 'file' && r.host === '') return;
    r.scheme = scheme;
    if (r.port === parser.defaultPort(scheme)) r.port = null;
  }

  get username() { return this[kRecord].username; }
  set username(value) {
    const r = this[kRecord];
    if (r.host === null || r.host === '' || r.scheme === 'file') return;
    r.username = parser.encode(toUSVString(value), parser.sets.USERINFO);
  }

  get password() { return this[kRecord].password; }
  set password(value) {
    const r = this[kRecord];
    if (r.host === null || r.host === '' || r.scheme === 'file') return;
    r.password = parser.encode(toUSVString(value), parser.sets.USERINFO);
  }

  get host() {
    const r = this[kRecord];
    if (r.host === null) return '';
    return r.host + (r.port !== null ? ':' + r.port : '');
  }
  set host(value) { this.#setHost(toUSVString(value), true); }

  get hostname() { return this[kRecord].host ?? ''; }
  set hostname(value) { this.#setHost(toUSVString(value), false); }

  #setHost(text, withPort) {
    const r = this[kRecord];
    if (typeof r.path === 'string') return;
    const special = parser.isSpecialScheme(r.scheme);
    text = text.split(special ? /[/\\?#]/ : /[/?#]/)[0];
    const m = /^(\[[^\]]*\]|[^:]*)(?::(.*))?$/.exec(text);
    if (!m) return;
    if (m[1] === '') {
      if (special && r.scheme !== 'file') return;
    }
    const host = m[1] === '' ? '' : parser.parseHost(m[1], special);
    if (host === null) return;
    r.host = r.scheme === 'file' && host === 'localhost' ? '' : host;
    if (withPort && m[2] !== undefined) this.port = m[2];
  }

  get port() { const p = this[kRecord].port; return p === null ? '' : String(p); }
  set port(value) {
    const r = this[kRecord];
    if (r.host === null || r.host === '' || r.scheme === 'file') return;
    const text = toUSVString(value);
    if (text === '') { r.port = null; return; }
    const m = /^[0-9]+/.exec(text);
    if (!m) return;
    const port = Number(m[0]);
    if (port > 65535) return;
    r.port = port === parser.defaultPort(r.scheme) ? null : port;
  }

  get pathname() { return parser.serializePath(this[kRecord]); }
  set pathname(value) {
    const r = this[kRecord];
    if (typeof r.path === 'string') return;
    r.path = [];
    let text = toUSVString(value);
    const special = parser.isSpecialScheme(r.scheme);
    if (text === '' && !special) return;
    if ((special ? /^[/\\]/ : /^\//).test(text)) text = text.slice(1);
    parser.parsePath(r, text);
  }

  get search() { const q = this[kRecord].query; return q === null || q === '' ? '' : '?' + q; }
  set search(value) {
    const r = this[kRecord];
    let text = toUSVString(value);
    if (text.startsWith('?')) text = text.slice(1);
    r.query = text === '' && !toUSVString(value).startsWith('?') ? null :
      parser.encode(text, parser.isSpecialScheme(r.scheme) ? parser.sets.SPECIAL_QUERY : parser.sets.QUERY);
    if (text === '') r.query = null;
    reparseQuery(this);
  }

  get searchParams() {
    if (!this[kParams]) {
      const params = new URLSearchParams(this[kRecord].query || '');
      params[kOwner] = this;
      this[kParams] = params;
    }
    return this[kParams];
  }

  get hash() { const f = this[kRecord].fragment; return f === null || f === '' ? '' : '#' + f; }
  set hash(value) {
    let text = toUSVString(value);
    if (text.startsWith('#')) text = text.slice(1);
    this[kRecord].fragment = text === '' ? null : parser.encode(text, parser.sets.FRAGMENT);
  }

  toString() { return this.href; }
  toJSON() { return this.href; }

  [inspectCustom](depth, options) {
    const inspect = require('util').inspect;
    const obj = {
      href: this.href, origin: this.origin, protocol: this.protocol, username: this.username,
      password: this.password, host: this.host, hostname: this.hostname, port: this.port,
      pathname: this.pathname, search: this.search, searchParams: this.searchParams, hash: this.hash,
    };
    if (depth < 0) return this;
    return 'URL ' + inspect(obj, { ...options, depth });
  }
}
for (const name of ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
  'search', 'searchParams', 'hash', 'toString', 'toJSON']) {
  const d = Object.getOwnPropertyDescriptor(URL.prototype, name);
  d.enumerable = true;
  Object.defineProperty(URL.prototype, name, d);
}
Object.defineProperty(URL.prototype, Symbol.toStringTag, { value: 'URL', configurable: true });

function isWindows() {
  return typeof process === 'object' && process !== null && process.platform === 'win32';
}

function fileURLToPath(path, options = undefined) {
  const windows = options && options.windows !== undefined ? !!options.windows : isWindows();
  if (typeof path === 'string') path = new URL(path);
  else if (!(path instanceof URL)) throw new ERR_INVALID_ARG_TYPE('path', ['string', 'URL'], path);
  if (path.protocol !== 'file:') {
    throw new ERR_INVALID_URL_SCHEME('file');
  }
  const pathname = path.pathname;
  if (windows) {
    if (/%2f|%5c/i.test(pathname)) throw invalidPath('must not include encoded \\ or / characters');
    const hostname = path.hostname;
    const decoded = decodeURIComponent(pathname.replace(/\//g, '\\').replace(/%(?![0-9a-fA-F]{2})/g, '%25'));
    if (hostname !== '') return `\\\\${hostname}${decoded}`;
    const letter = decoded.codePointAt(1) | 0x20;
    if (!(letter >= 0x61 && letter <= 0x7a) || decoded[2] !== ':') throw invalidPath('must be absolute');
    return decoded.slice(1);
  }
  if (path.hostname !== '') {
    throw new ERR_INVALID_FILE_URL_HOST(process.platform);
  }
  if (/%2f/i.test(pathname)) throw invalidPath('must not include encoded / characters');
  return decodeURIComponent(pathname.replace(/%(?![0-9a-fA-F]{2})/g, '%25'));
}

function invalidPath(why) {
  return new ERR_INVALID_FILE_URL_PATH(why);
}

function pathToFileURL(filepath, options = undefined) {
  const windows = options && options.windows !== undefined ? !!options.windows : isWindows();
  if (typeof filepath !== 'string') throw new ERR_INVALID_ARG_TYPE('path', 'string', filepath);
  const path = require('path');
  const flavour = windows ? path.win32 : path.posix;
  if (windows && filepath.startsWith('\\\\')) {
    const parts = filepath.split('\\');
    if (parts.length <= 3) {
      throw new codes.ERR_INVALID_ARG_VALUE('path', filepath, 'must be a UNC path');
    }
    const url = new URL('file://');
    url.hostname = parts[2];
    url.pathname = encodePathChars(parts.slice(3).join('/'));
    return url;
  }
  let resolved = flavour.resolve(filepath);
  const last = filepath.charCodeAt(filepath.length - 1);
  if ((last === 47 || (windows && last === 92)) && resolved[resolved.length - 1] !== flavour.sep) resolved += '/';
  if (windows) resolved = '/' + resolved.replace(/\\/g, '/');
  return new URL('file://' + encodePathChars(resolved, windows));
}

function encodePathChars(s, windows) {
  s = s.replace(/%/g, '%25');
  if (!windows) s = s.replace(/\\/g, '%5C');
  return s.replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/\t/g, '%09').replace(/\?/g, '%3F').replace(/#/g, '%23');
}

function urlToHttpOptions(url) {
  const options = {
    protocol: url.protocol,
    hostname: url.hostname.startsWith('[') ? url.hostname.slice(1, -1) : url.hostname,
    hash: url.hash, search: url.search, pathname: url.pathname,
    path: `${url.pathname || ''}${url.search || ''}`, href: url.href,
  };
  if (url.port !== '') options.port = Number(url.port);
  if (url.username || url.password) options.auth = `${decodeURIComponent(url.username)}:${decodeURIComponent(url.password)}`;
  return options;
}

function domainToASCII(domain) {
  const host = parser.parseHost(String(domain), true);
  return host === null ? '' : host;
}

function domainToUnicode(domain) {
  return domainToASCII(domain);
}

// The legacy API.
function Url() {
  this.protocol = null; this.slashes = null; this.auth = null; this.host = null; this.port = null;
  this.hostname = null; this.hash = null; this.search = null; this.query = null; this.pathname = null;
  this.path = null; this.href = null;
}

const kSlashedProtocols = new Set(['http:', 'https:', 'ftp:', 'gopher:', 'file:', 'ws:', 'wss:']);

function urlParse(url, parseQueryString = false, slashesDenoteHost = false) {
  if (url instanceof Url) return url;
  if (typeof url !== 'string') throw new ERR_INVALID_ARG_TYPE('url', 'string', url);
  const result = new Url();
  let rest = url.trim().replace(/\\/g, '/');
  const hashAt = rest.indexOf('#');
  if (hashAt >= 0) { result.hash = rest.slice(hashAt); rest = rest.slice(0, hashAt); }
  const queryAt = rest.indexOf('?');
  if (queryAt >= 0) { result.search = rest.slice(queryAt); result.query = rest.slice(queryAt + 1); rest = rest.slice(0, queryAt); }
  else if (parseQueryString) { result.search = ''; result.query = {}; }
  const proto = /^([a-zA-Z0-9.+-]+:)/.exec(rest);
  if (proto) { result.protocol = proto[1].toLowerCase(); rest = rest.slice(proto[1].length); }
  const slashes = rest.startsWith('//');
  if (slashes && !(proto && result.protocol === 'javascript:') && (proto || slashesDenoteHost)) {
    rest = rest.slice(2);
    result.slashes = true;
  }
  if (result.slashes || (proto && !kSlashedProtocols.has(result.protocol) && false)) {
    const end = rest.search(/[/?#]/);
    let authority = end < 0 ? rest : rest.slice(0, end);
    rest = end < 0 ? '' : rest.slice(end);
    const at = authority.lastIndexOf('@');
    if (at >= 0) { result.auth = decodeURIComponent(authority.slice(0, at)); authority = authority.slice(at + 1); }
    const m = /^(.*?)(?::([0-9]*))?$/.exec(authority);
    result.hostname = m[1].toLowerCase().replace(/^\[(.*)\]$/, '$1');
    if (m[2] !== undefined && m[2] !== '') result.port = m[2];
    result.host = (m[1].startsWith('[') ? m[1].toLowerCase() : result.hostname) + (result.port !== null ? ':' + result.port : '');
    if (kSlashedProtocols.has(result.protocol) && rest === '') rest = '/';
  }
  if (rest !== '') result.pathname = rest;
  else if (result.slashes && kSlashedProtocols.has(result.protocol)) result.pathname = '/';
  if (parseQueryString && typeof result.query === 'string') result.query = require('querystring').parse(result.query);
  if (result.pathname !== null || result.search !== null) result.path = (result.pathname || '') + (result.search || '');
  result.href = urlFormat(result);
  return result;
}

function urlFormat(obj, options = undefined) {
  if (typeof obj === 'string') obj = urlParse(obj);
  else if (obj instanceof URL) {
    const o = { auth: true, fragment: true, search: true, unicode: false, ...options };
    let out = obj.protocol;
    if (obj.host !== '' || obj.protocol === 'file:') {
      out += '//';
      if (o.auth && (obj.username || obj.password)) out += obj.username + (obj.password ? ':' + obj.password : '') + '@';
      out += obj.host;
    }
    out += obj.pathname;
    if (o.search) out += obj.search;
    if (o.fragment) out += obj.hash;
    return out;
  } else if (typeof obj !== 'object' || obj === null) {
    throw new ERR_INVALID_ARG_TYPE('urlObject', ['Object', 'string'], obj);
  }
  let auth = obj.auth || '';
  if (auth) auth = encodeURIComponent(auth).replace(/%3A/i, ':') + '@';
  let protocol = obj.protocol || '';
  if (protocol && !protocol.endsWith(':')) protocol += ':';
  let pathname = obj.pathname || '';
  let hash = obj.hash || '';
  let search = obj.search || '';
  let host = '';
  if (obj.host) host = auth + obj.host;
  else if (obj.hostname) {
    host = auth + (obj.hostname.includes(':') && !obj.hostname.startsWith('[') ? '[' + obj.hostname + ']' : obj.hostname);
    if (obj.port) host += ':' + obj.port;
  }
  if (!search && obj.query && typeof obj.query === 'object') {
    const q = require('querystring').stringify(obj.query);
    if (q) search = '?' + q;
  }
  if (search && search[0] !== '?') search = '?' + search;
  if (hash && hash[0] !== '#') hash = '#' + hash;
  if (obj.slashes || kSlashedProtocols.has(protocol) && host !== '') {
    if (obj.slashes || host) {
      if (pathname && pathname[0] !== '/') pathname = '/' + pathname;
      host = '//' + host;
    }
  }
  pathname = pathname.replace(/[?#]/g, encodeURIComponent);
  search = search.replace('#', '%23');
  return protocol + host + pathname + search + hash;
}

function urlResolve(source, relative) {
  const base = new URL(source, 'resolve://');
  const resolved = new URL(relative, base);
  if (resolved.protocol === 'resolve:') {
    const { pathname, search, hash } = resolved;
    return source.startsWith('/') || !pathname.startsWith('/') ? pathname + search + hash
      : pathname.slice(1) + search + hash;
  }
  return resolved.toString();
}

module.exports = {
  URL, URLSearchParams, fileURLToPath, pathToFileURL, urlToHttpOptions, domainToASCII, domainToUnicode,
  Url, parse: urlParse, format: urlFormat, resolve: urlResolve,
};
