// os: what the machine and the user look like, from libuv, in Node's shapes.
const binding = internalBinding('os');
const { validateInteger } = require('internal/errors');

const isWindows = process.platform === 'win32';

function uname(index) {
  return binding.uname()[index];
}

function tmpdir() {
  const env = process.env;
  if (isWindows) {
    let path = env.TEMP || env.TMP || `${env.SystemRoot || env.windir}\\temp`;
    // A trailing backslash goes, except the root's ("C:\").
    if (path.length > 1 && path.endsWith('\\') && !path.endsWith(':\\')) path = path.slice(0, -1);
    return path;
  }
  let path = env.TMPDIR || env.TMP || env.TEMP || '/tmp';
  if (path.length > 1 && path.endsWith('/')) path = path.slice(0, -1);
  return path;
}

// The prefix length of a netmask, or null when its bits are not contiguous.
function prefixLength(netmask, v6) {
  let bits = 0;
  let ended = false;
  const groups = v6 ? expandV6(netmask) : netmask.split('.').map(Number);
  const width = v6 ? 16 : 8;
  for (const group of groups) {
    for (let bit = width - 1; bit >= 0; bit--) {
      if (group & (1 << bit)) {
        if (ended) return null;
        bits++;
      } else {
        ended = true;
      }
    }
  }
  return bits;
}

function expandV6(address) {
  const [head, tail] = address.includes('::') ? address.split('::') : [address, undefined];
  const left = head ? head.split(':') : [];
  const right = tail ? tail.split(':') : [];
  const zeros = tail === undefined ? [] : new Array(8 - left.length - right.length).fill('0');
  return [...left, ...zeros, ...right].map((g) => parseInt(g, 16));
}

function networkInterfaces() {
  const result = {};
  for (const [name, address, netmask, family, mac, internal, scopeid] of binding.interfaces()) {
    const v6 = family === 'IPv6';
    const bits = prefixLength(netmask, v6);
    const entry = { address, netmask, family, mac, internal, cidr: bits === null ? null : `${address}/${bits}` };
    if (v6) entry.scopeid = scopeid;
    (result[name] ||= []).push(entry);
  }
  return result;
}

function userInfo(options) {
  const info = binding.userInfo();
  if (options && options.encoding === 'buffer') {
    const { Buffer } = require('buffer');
    info.username = Buffer.from(info.username);
    info.homedir = Buffer.from(info.homedir);
    if (info.shell !== null) info.shell = Buffer.from(info.shell);
  }
  return info;
}

const priority = {
  PRIORITY_LOW: 19,
  PRIORITY_BELOW_NORMAL: 10,
  PRIORITY_NORMAL: 0,
  PRIORITY_ABOVE_NORMAL: -7,
  PRIORITY_HIGH: -14,
  PRIORITY_HIGHEST: -20,
};

function getPriority(pid = 0) {
  validateInteger(pid, 'pid');
  return binding.getPriority(pid);
}

function setPriority(pid, value) {
  if (value === undefined) {
    value = pid;
    pid = 0;
  }
  validateInteger(pid, 'pid');
  validateInteger(value, 'priority', -20, 19);
  binding.setPriority(pid, value);
}

const constants = {
  UV_UDP_REUSEADDR: 4,
  dlopen: isWindows ? {} : { RTLD_LAZY: 1, RTLD_NOW: 2, RTLD_GLOBAL: 256, RTLD_LOCAL: 0, RTLD_DEEPBIND: 8 },
  errno: binding.errno,
  signals: binding.signals,
  priority,
};

module.exports = {
  arch: () => binding.arch,
  availableParallelism: binding.availableParallelism,
  cpus: binding.cpus,
  endianness: () => 'LE',
  freemem: binding.freemem,
  getPriority,
  homedir: binding.homedir,
  hostname: binding.hostname,
  loadavg: binding.loadavg,
  networkInterfaces,
  platform: () => process.platform,
  release: () => uname(1),
  setPriority,
  tmpdir,
  totalmem: binding.totalmem,
  // MinGW's libuv says "MINGW32_NT-10.0" where Node, built with MSVC, says this.
  type: () => (isWindows ? 'Windows_NT' : uname(0)),
  userInfo,
  uptime: binding.uptime,
  version: () => uname(2),
  machine: () => uname(3),
  constants,
  EOL: isWindows ? '\r\n' : '\n',
  devNull: isWindows ? '\\\\.\\nul' : '/dev/null',
};
