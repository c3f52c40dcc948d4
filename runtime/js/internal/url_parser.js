// The URL parser of the WHATWG URL standard: parse(input, base) gives a record
// { scheme, username, password, host, port, path, query, fragment } or null.
// `path` is an array of segments, or a string for an opaque path (mailto:x).

const kSpecial = { 'ftp:': 21, 'file:': null, 'http:': 80, 'https:': 443, 'ws:': 80, 'wss:': 443 };
const isSpecialScheme = (s) => Object.prototype.hasOwnProperty.call(kSpecial, s + ':');
const defaultPort = (s) => kSpecial[s + ':'];

const C0 = (c) => c < 0x20 || c > 0x7e;
const FRAGMENT = (c) => C0(c) || c === 0x20 || c === 0x22 || c === 0x3c || c === 0x3e || c === 0x60;
const QUERY = (c) => C0(c) || c === 0x20 || c === 0x22 || c === 0x23 || c === 0x3c || c === 0x3e;
const SPECIAL_QUERY = (c) => QUERY(c) || c === 0x27;
const PATH = (c) => QUERY(c) || c === 0x3f || c === 0x5e || c === 0x60 || c === 0x7b || c === 0x7d;
const USERINFO = (c) => PATH(c) || c === 0x2f || c === 0x3a || c === 0x3b || c === 0x3d || c === 0x40 ||
  (c >= 0x5b && c <= 0x5d) || c === 0x7c;
const COMPONENT = (c) => USERINFO(c) || (c >= 0x24 && c <= 0x26) || c === 0x2b || c === 0x2c;
const FORM = (c) => !((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) ||
  c === 0x2a || c === 0x2d || c === 0x2e || c === 0x5f);

function wellFormed(s) {
  return typeof s.toWellFormed === 'function' ? s.toWellFormed() : s;
}

// Percent-encodes the characters of `set` (and everything outside ASCII, as UTF-8).
function encode(s, set, spaceAsPlus) {
  let out = '';
  for (const ch of wellFormed(s)) {
    const c = ch.codePointAt(0);
    if (spaceAsPlus && c === 0x20) out += '+';
    else if (c > 0x7e) out += encodeURIComponent(ch);
    else if (set(c)) out += '%' + (c < 16 ? '0' : '') + c.toString(16).toUpperCase();
    else out += ch;
  }
  return out;
}

const isHex = (c) => /^[0-9a-fA-F]$/.test(c);

// Percent-decoding to bytes, then UTF-8 to text (invalid sequences become U+FFFD).
function decodeBytes(s) {
  const bytes = [];
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (ch === '%' && isHex(s[i + 1] || '') && isHex(s[i + 2] || '')) {
      bytes.push(parseInt(s.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      const c = s.charCodeAt(i);
      if (c < 0x80) bytes.push(c);
      else {
        const enc = encodeURIComponent(wellFormed(s.slice(i, i + (c >= 0xd800 && c < 0xdc00 ? 2 : 1))));
        if (c >= 0xd800 && c < 0xdc00) i++;
        for (const part of enc.split('%').slice(1)) bytes.push(parseInt(part, 16));
      }
    }
  }
  return bytes;
}

function utf8Decode(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    let n = 0, cp = 0, min = 0;
    if (b < 0x80) { out += String.fromCharCode(b); i++; continue; }
    if (b >= 0xc2 && b < 0xe0) { n = 1; cp = b & 0x1f; min = 0x80; }
    else if (b >= 0xe0 && b < 0xf0) { n = 2; cp = b & 0x0f; min = 0x800; }
    else if (b >= 0xf0 && b < 0xf5) { n = 3; cp = b & 0x07; min = 0x10000; }
    else { out += '\ufffd'; i++; continue; }
    let j = 1;
    for (; j <= n; j++) {
      const c = bytes[i + j];
      if (c === undefined || (c & 0xc0) !== 0x80) break;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (j <= n || cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) { out += '\ufffd'; i += Math.max(1, j); continue; }
    out += String.fromCodePoint(cp);
    i += n + 1;
  }
  return out;
}

const percentDecode = (s) => utf8Decode(decodeBytes(s));

// Punycode (RFC 3492) for the labels of a domain outside ASCII.
function punycode(label) {
  const cps = Array.from(label, (c) => c.codePointAt(0));
  let out = cps.filter((c) => c < 0x80).map((c) => String.fromCharCode(c)).join('');
  const basic = out.length;
  let h = basic;
  if (basic) out += '-';
  let n = 128, delta = 0, bias = 72;
  const digit = (d) => String.fromCharCode(d + 22 + 75 * (d < 26));
  const adapt = (d, count, first) => {
    d = first ? Math.floor(d / 700) : d >> 1;
    d += Math.floor(d / count);
    let k = 0;
    for (; d > 455; k += 36) d = Math.floor(d / 35);
    return k + Math.floor(36 * d / (d + 38));
  };
  while (h < cps.length) {
    const m = Math.min(...cps.filter((c) => c >= n));
    delta += (m - n) * (h + 1);
    n = m;
    for (const c of cps) {
      if (c < n) delta++;
      if (c === n) {
        let q = delta;
        for (let k = 36; ; k += 36) {
          const t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias;
          if (q < t) break;
          out += digit(t + (q - t) % (36 - t));
          q = Math.floor((q - t) / (36 - t));
        }
        out += digit(q);
        bias = adapt(delta, h + 1, h === basic);
        delta = 0;
        h++;
      }
    }
    delta++;
    n++;
  }
  return out;
}

function domainToASCII(domain) {
  // Case folding only: the full IDNA mapping tables are not carried.
  const lower = domain.normalize('NFC').toLowerCase().replace(/[\u3002\uff0e\uff61]/g, '.');
  if (/^[\x00-\x7f]*$/.test(lower)) return lower;
  return lower.split('.').map((l) => (/^[\x00-\x7f]*$/.test(l) ? l : 'xn--' + punycode(l))).join('.');
}

function parseIPv4Number(s) {
  if (s === '') return NaN;
  let radix = 10;
  if (/^0[xX]/.test(s)) { s = s.slice(2); radix = 16; } else if (s.length > 1 && s[0] === '0') { s = s.slice(1); radix = 8; }
  if (s === '') return 0;
  const re = radix === 16 ? /^[0-9a-fA-F]+$/ : radix === 8 ? /^[0-7]+$/ : /^[0-9]+$/;
  return re.test(s) ? parseInt(s, radix) : NaN;
}

function endsInNumber(host) {
  const parts = host.split('.');
  if (parts[parts.length - 1] === '') { if (parts.length === 1) return false; parts.pop(); }
  const last = parts[parts.length - 1];
  return /^[0-9]+$/.test(last) || /^0[xX][0-9a-fA-F]*$/.test(last);
}

function parseIPv4(host) {
  const parts = host.split('.');
  if (parts[parts.length - 1] === '' && parts.length > 1) parts.pop();
  if (parts.length > 4) return null;
  const nums = parts.map(parseIPv4Number);
  if (nums.some(Number.isNaN)) return null;
  if (nums.slice(0, -1).some((n) => n > 255)) return null;
  if (nums[nums.length - 1] >= 256 ** (5 - nums.length)) return null;
  let ipv4 = nums[nums.length - 1];
  for (let i = 0; i < nums.length - 1; i++) ipv4 += nums[i] * 256 ** (3 - i);
  const out = [];
  for (let i = 0; i < 4; i++) { out.unshift(ipv4 % 256); ipv4 = Math.floor(ipv4 / 256); }
  return out.join('.');
}

function parseIPv6(input) {
  const a = [0, 0, 0, 0, 0, 0, 0, 0];
  let piece = 0, compress = null, i = 0;
  const s = input;
  if (s[i] === ':') { if (s[i + 1] !== ':') return null; i += 2; compress = ++piece; }
  while (i < s.length) {
    if (piece === 8) return null;
    if (s[i] === ':') { if (compress !== null) return null; i++; compress = ++piece; continue; }
    let value = 0, length = 0;
    while (length < 4 && i < s.length && isHex(s[i])) { value = value * 16 + parseInt(s[i], 16); i++; length++; }
    if (s[i] === '.') {
      if (length === 0) return null;
      i -= length;
      if (piece > 6) return null;
      let seen = 0;
      while (i < s.length) {
        let v = null;
        if (seen > 0) { if (s[i] === '.' && seen < 4) i++; else return null; }
        if (!/[0-9]/.test(s[i] || '')) return null;
        while (/[0-9]/.test(s[i] || '')) {
          const n = Number(s[i]);
          if (v === null) v = n; else if (v === 0) return null; else v = v * 10 + n;
          if (v > 255) return null;
          i++;
        }
        a[piece] = a[piece] * 256 + v;
        seen++;
        if (seen === 2 || seen === 4) piece++;
      }
      if (seen !== 4) return null;
      break;
    } else if (s[i] === ':') { i++; if (i >= s.length) return null; } else if (i < s.length) return null;
    a[piece++] = value;
  }
  if (compress !== null) {
    let swaps = piece - compress;
    piece = 7;
    while (piece !== 0 && swaps > 0) { const t = a[compress + swaps - 1]; a[compress + swaps - 1] = a[piece]; a[piece] = t; piece--; swaps--; }
  } else if (piece !== 8) return null;
  // Serialised with the longest run of zeros (two or more) compressed.
  let best = -1, bestLen = 1;
  for (let j = 0; j < 8;) {
    if (a[j] !== 0) { j++; continue; }
    let k = j;
    while (k < 8 && a[k] === 0) k++;
    if (k - j > bestLen) { best = j; bestLen = k - j; }
    j = k;
  }
  let out = '';
  for (let j = 0; j < 8; j++) {
    if (j === best) { out += j === 0 ? '::' : ':'; j += bestLen - 1; continue; }
    out += a[j].toString(16) + (j < 7 ? ':' : '');
  }
  return '[' + out + ']';
}

const FORBIDDEN_HOST = /[\x00\t\n\r #/:<>?@[\\\]^|]/;
const FORBIDDEN_DOMAIN = /[\x00-\x1f\t\n\r #/:<>?@[\\\]^|%\x7f]/;

function parseHost(input, special) {
  if (input.startsWith('[')) return input.endsWith(']') ? parseIPv6(input.slice(1, -1)) : null;
  if (!special) return FORBIDDEN_HOST.test(input) ? null : encode(input, C0);
  const domain = percentDecode(input);
  const ascii = domainToASCII(domain);
  if (ascii === '' || FORBIDDEN_DOMAIN.test(ascii)) return null;
  return endsInNumber(ascii) ? parseIPv4(ascii) : ascii;
}

const isDriveLetter = (s, normalizedOnly) => /^[a-zA-Z][:|]$/.test(s) && (!normalizedOnly || s[1] === ':');
const startsWithDrive = (s) => /^[a-zA-Z][:|]([/\\?#]|$)/.test(s);
const isSingleDot = (s) => s === '.' || s.toLowerCase() === '%2e';
const isDoubleDot = (s) => /^(\.|%2e)(\.|%2e)$/i.test(s);

function shortenPath(url) {
  const p = url.path;
  if (url.scheme === 'file' && p.length === 1 && isDriveLetter(p[0], true)) return;
  p.pop();
}

// Appends the segments of `text` to url.path, resolving dot segments.
function parsePath(url, text) {
  const special = isSpecialScheme(url.scheme);
  const segments = special ? text.split(/[/\\]/) : text.split('/');
  for (let i = 0; i < segments.length; i++) {
    const seg = segments[i];
    const last = i === segments.length - 1;
    if (isDoubleDot(seg)) {
      shortenPath(url);
      if (last) url.path.push('');
    } else if (isSingleDot(seg)) {
      if (last) url.path.push('');
    } else {
      let s = seg;
      if (url.scheme === 'file' && url.path.length === 0 && isDriveLetter(s)) {
        if (url.host !== '' && url.host !== null) url.host = '';
        s = s[0] + ':';
      }
      url.path.push(encode(s, PATH));
    }
  }
}

// Splits "path?query#fragment" and stores them.
function parseRest(url, rest, withPath) {
  let hash = rest.indexOf('#');
  if (hash >= 0) { url.fragment = encode(rest.slice(hash + 1), FRAGMENT); rest = rest.slice(0, hash); }
  let q = rest.indexOf('?');
  if (q >= 0) {
    url.query = encode(rest.slice(q + 1), isSpecialScheme(url.scheme) ? SPECIAL_QUERY : QUERY);
    rest = rest.slice(0, q);
  }
  if (withPath) {
    const special = isSpecialScheme(url.scheme);
    if (rest === '' && !special) return true;
    if (rest !== '' && (special ? /^[/\\]/ : /^\//).test(rest)) rest = rest.slice(1);
    parsePath(url, rest);
  }
  return true;
}

// "user:pass@host:port" then the rest; false when the authority is not valid.
function parseAuthority(url, text) {
  const special = isSpecialScheme(url.scheme);
  const end = text.search(special ? /[/\\?#]/ : /[/?#]/);
  let authority = end < 0 ? text : text.slice(0, end);
  const rest = end < 0 ? '' : text.slice(end);
  const at = authority.lastIndexOf('@');
  if (at >= 0) {
    const info = authority.slice(0, at);
    const colon = info.indexOf(':');
    url.username = encode(colon < 0 ? info : info.slice(0, colon), USERINFO);
    url.password = colon < 0 ? '' : encode(info.slice(colon + 1), USERINFO);
    authority = authority.slice(at + 1);
  }
  let hostText = authority, portText = null;
  const m = /^(\[[^\]]*\]|[^:]*)(?::(.*))?$/.exec(authority);
  if (m) { hostText = m[1]; portText = m[2] === undefined ? null : m[2]; }
  if (hostText === '') {
    if (special || at >= 0 || portText !== null) return false;
    url.host = '';
  } else {
    const host = parseHost(hostText, special);
    if (host === null) return false;
    url.host = host;
  }
  if (portText !== null && portText !== '') {
    if (!/^[0-9]+$/.test(portText)) return false;
    const port = Number(portText);
    if (port > 65535) return false;
    url.port = port === defaultPort(url.scheme) ? null : port;
  }
  url.path = [];
  return parseRest(url, rest, true);
}

function parseFile(url, rest, base) {
  url.host = '';
  if (/^[/\\]{2}/.test(rest)) {
    rest = rest.slice(2);
    const end = rest.search(/[/\\?#]/);
    const hostText = end < 0 ? rest : rest.slice(0, end);
    if (startsWithDrive(rest)) {
      url.path = [];
      return parseRest(url, rest, true);
    }
    if (hostText !== '') {
      const host = parseHost(hostText, true);
      if (host === null) return false;
      url.host = host === 'localhost' ? '' : host;
    }
    url.path = [];
    return parseRest(url, end < 0 ? '' : rest.slice(end), true);
  }
  if (base && base.scheme === 'file') {
    url.host = base.host;
    if (/^[/\\]/.test(rest)) {
      url.path = [];
      if (!startsWithDrive(rest.slice(1)) && base.path.length > 0 && isDriveLetter(base.path[0], true)) url.path.push(base.path[0]);
      return parseRest(url, rest, true);
    }
    url.path = base.path.slice();
    if (rest === '' || rest[0] === '?' || rest[0] === '#') {
      url.query = base.query;
      if (rest === '') return true;
      if (rest[0] === '#') return parseRest(url, rest, false);
      url.query = null;
      return parseRest(url, rest, false);
    }
    url.query = null;
    if (startsWithDrive(rest)) url.path = [];
    else shortenPath(url);
    return parseRest(url, rest, true);
  }
  url.path = [];
  return parseRest(url, rest, true);
}

function newRecord(scheme) {
  return { scheme, username: '', password: '', host: null, port: null, path: [], query: null, fragment: null };
}

function parse(input, base) {
  input = String(input).replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, '').replace(/[\t\n\r]/g, '');
  const m = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(input);
  if (m) {
    const url = newRecord(m[1].toLowerCase());
    let rest = input.slice(m[0].length);
    const special = isSpecialScheme(url.scheme);
    if (url.scheme === 'file') return parseFile(url, rest, base) ? url : null;
    if (special) {
      if (base && base.scheme === url.scheme && !/^[/\\]/.test(rest)) return relative(url, rest, base) ? url : null;
      return parseAuthority(url, rest.replace(/^[/\\]*/, '')) ? url : null;
    }
    if (rest.startsWith('//')) return parseAuthority(url, rest.slice(2)) ? url : null;
    if (rest.startsWith('/')) { url.path = []; return parseRest(url, rest, true) ? url : null; }
    // An opaque path: mailto:x, data:...
    const hash = rest.indexOf('#');
    if (hash >= 0) { url.fragment = encode(rest.slice(hash + 1), FRAGMENT); rest = rest.slice(0, hash); }
    const q = rest.indexOf('?');
    if (q >= 0) { url.query = encode(rest.slice(q + 1), QUERY); rest = rest.slice(0, q); }
    url.path = encode(rest, C0);
    return url;
  }
  if (!base) return null;
  if (typeof base.path === 'string') {
    if (!input.startsWith('#')) return null;
    const url = { ...base, fragment: encode(input.slice(1), FRAGMENT) };
    return url;
  }
  const url = newRecord(base.scheme);
  if (base.scheme === 'file') return parseFile(url, input, base) ? url : null;
  return relative(url, input, base) ? url : null;
}

function relative(url, rest, base) {
  const special = isSpecialScheme(url.scheme);
  const slash = special ? /^[/\\]/ : /^\//;
  if (slash.test(rest) && slash.test(rest.slice(1))) return parseAuthority(url, rest.slice(2));
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
  if (slash.test(rest)) { url.path = []; return parseRest(url, rest, true); }
  url.path = base.path.slice();
  url.query = base.query;
  if (rest === '') return true;
  if (rest[0] === '#') return parseRest(url, rest, false);
  if (rest[0] === '?') { url.query = null; return parseRest(url, rest, false); }
  url.query = null;
  if (url.path.length) url.path.pop();
  return parseRest(url, rest, true);
}

function serializePath(url) {
  if (typeof url.path === 'string') return url.path;
  return url.path.map((s) => '/' + s).join('');
}

function serializeHost(url) {
  let out = '';
  if (url.username !== '' || url.password !== '') {
    out += url.username + (url.password !== '' ? ':' + url.password : '') + '@';
  }
  return out + url.host + (url.port !== null ? ':' + url.port : '');
}

function serialize(url, excludeFragment) {
  let out = url.scheme + ':';
  if (url.host !== null) out += '//' + serializeHost(url);
  else if (typeof url.path !== 'string' && url.path.length > 1 && url.path[0] === '') out += '/.';
  out += serializePath(url);
  if (url.query !== null) out += '?' + url.query;
  if (!excludeFragment && url.fragment !== null) out += '#' + url.fragment;
  return out;
}

module.exports = {
  parse, parseHost, parsePath, serialize, serializePath, serializeHost, isSpecialScheme, defaultPort,
  encode, percentDecode, decodeBytes, utf8Decode, domainToASCII, sets: { C0, FRAGMENT, QUERY, SPECIAL_QUERY, PATH, USERINFO, COMPONENT, FORM },
};
