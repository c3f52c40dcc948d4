// fs: the synchronous, callback and promise forms over a scratch folder, with
// Node's error codes and messages for missing files, folders where files are
// expected and bad arguments.
const { eq, throws } = require('./support/check');
const fs = require('fs');
const path = require('path');

function tmpRoot() {
  try {
    return require('os').tmpdir();
  } catch {
    return process.env.TMPDIR || '/tmp';
  }
}

const root = fs.mkdtempSync(path.join(tmpRoot(), 'norv-fs-'));
const at = (...names) => path.join(root, ...names);
const errorOf = (fn) => {
  try {
    fn();
  } catch (error) {
    return error;
  }
  return null;
};

// ---- reading and writing whole files
fs.writeFileSync(at('a.txt'), 'héllo\n');
eq(fs.readFileSync(at('a.txt'), 'utf8'), 'héllo\n', 'utf8 round trip');
eq(fs.readFileSync(at('a.txt'), { encoding: 'utf-8' }), 'héllo\n', 'encoding option');
const bytes = fs.readFileSync(at('a.txt'));
eq(Buffer.isBuffer(bytes), true, 'no encoding gives a Buffer');
eq(bytes.length, 7, 'Buffer holds the UTF-8 bytes');
eq(fs.readFileSync(at('a.txt'), 'hex'), '68c3a96c6c6f0a', 'hex encoding');
eq(fs.readFileSync(at('a.txt'), 'latin1'), 'hÃ©llo\n', 'latin1 encoding');
fs.appendFileSync(at('a.txt'), Buffer.from('more'));
eq(fs.readFileSync(at('a.txt'), 'utf8'), 'héllo\nmore', 'appendFileSync adds bytes');
fs.writeFileSync(at('b.bin'), new Uint8Array([0, 1, 2, 255]));
eq(fs.readFileSync(at('b.bin')).toString('hex'), '000102ff', 'typed array data, zero bytes kept');
fs.writeFileSync(at('b.bin'), 'aGk=', 'base64');
eq(fs.readFileSync(at('b.bin'), 'utf8'), 'hi', 'base64 data');
fs.writeFileSync(at('empty'), '');
eq(fs.readFileSync(at('empty'), 'utf8'), '', 'empty file');
eq(fs.readFileSync(at('empty')).length, 0, 'empty file as a Buffer');

// ---- errors from the system, shaped as Node's
const missing = at('missing.txt');
throws(() => fs.readFileSync(missing), {
  name: 'Error', code: 'ENOENT', errno: -2, syscall: 'open', path: missing,
  message: `ENOENT: no such file or directory, open '${missing}'`,
}, 'a missing file');
eq(Object.keys(errorOf(() => fs.readFileSync(missing))).join(), 'errno,code,syscall,path',
   'error properties in Node\'s order');
throws(() => fs.readFileSync(root), {
  code: 'EISDIR', syscall: 'read', path: undefined,
  message: 'EISDIR: illegal operation on a directory, read',
}, 'a folder where a file is expected (read)');
throws(() => fs.writeFileSync(root, 'x'), {
  code: 'EISDIR', message: `EISDIR: illegal operation on a directory, open '${root}'`,
}, 'a folder where a file is expected (write)');
throws(() => fs.readdirSync(at('a.txt')), {
  code: 'ENOTDIR', syscall: 'scandir', message: `ENOTDIR: not a directory, scandir '${at('a.txt')}'`,
}, 'a file where a folder is expected');
throws(() => fs.writeFileSync(at('a.txt'), 'x', { flag: 'wx' }), {
  code: 'EEXIST', message: `EEXIST: file already exists, open '${at('a.txt')}'`,
}, 'flag wx on an existing file');
throws(() => fs.renameSync(missing, at('x')), {
  code: 'ENOENT', dest: at('x'), message: `ENOENT: no such file or directory, rename '${missing}' -> '${at('x')}'`,
}, 'two-path errors name both');
throws(() => fs.closeSync(987654), { code: 'EBADF', message: 'EBADF: bad file descriptor, close' },
       'a bad file descriptor');

// ---- argument checks
const badArgs = [
  [() => fs.readFileSync(undefined), 'TypeError', 'ERR_INVALID_ARG_TYPE',
   'The "path" argument must be of type string or an instance of Buffer or URL. Received undefined'],
  [() => fs.readFileSync(42.5), 'TypeError', 'ERR_INVALID_ARG_TYPE',
   'The "path" argument must be of type string or an instance of Buffer or URL. Received type number (42.5)'],
  [() => fs.closeSync('3'), 'TypeError', 'ERR_INVALID_ARG_TYPE',
   'The "fd" argument must be of type number. Received type string (\'3\')'],
  [() => fs.statSync('a\u0000b'), 'TypeError', 'ERR_INVALID_ARG_VALUE',
   'The argument \'path\' must be a string, Uint8Array, or URL without null bytes. Received \'a\\x00b\''],
  [() => fs.readFileSync(at('a.txt'), 'bogus'), 'TypeError', 'ERR_INVALID_ARG_VALUE',
   'The argument \'encoding\' is invalid encoding. Received \'bogus\''],
  [() => fs.readFileSync(at('a.txt'), { flag: 'rw' }), 'TypeError', 'ERR_INVALID_ARG_VALUE',
   'The argument \'flags\' is invalid. Received \'rw\''],
  [() => fs.writeFileSync(at('c'), 5), 'TypeError', 'ERR_INVALID_ARG_TYPE',
   'The "data" argument must be of type string or an instance of Buffer, TypedArray, or DataView. Received type number (5)'],
  [() => fs.readFile(at('a.txt')), 'TypeError', 'ERR_INVALID_ARG_TYPE',
   'The "cb" argument must be of type function. Received undefined'],
  [() => fs.openSync(at('a.txt'), 'r', -1), 'RangeError', 'ERR_OUT_OF_RANGE',
   'The value of "mode" is out of range. It must be >= 0 && <= 4294967295. Received -1'],
];
for (const [fn, name, code, message] of badArgs) throws(fn, { name, code, message }, `argument check: ${code}`);

// ---- stat and friends
const st = fs.statSync(at('a.txt'));
eq(st.constructor.name, 'Stats', 'Stats class');
eq(Object.keys(st).join(), 'dev,mode,nlink,uid,gid,rdev,blksize,ino,size,blocks,atimeMs,mtimeMs,ctimeMs,'
   + 'birthtimeMs,atime,mtime,ctime,birthtime', 'Stats fields in Node\'s order');
eq(`${st.isFile()} ${st.isDirectory()} ${st.isSymbolicLink()} ${st.size}`, 'true false false 11', 'a file\'s Stats');
eq(fs.statSync(root).isDirectory(), true, 'a folder\'s Stats');
eq(st.mtime instanceof Date && st.mtime.getTime() === Math.round(st.mtimeMs), true, 'mtime is a Date of mtimeMs');
fs.utimesSync(at('a.txt'), 1000, new Date(2000000));
eq(fs.statSync(at('a.txt')).mtime.toISOString(), '1970-01-01T00:33:20.000Z', 'utimes with a Date');
eq(fs.statSync(at('a.txt')).atimeMs, 1000000, 'utimes with seconds');
eq(fs.statSync(missing, { throwIfNoEntry: false }), undefined, 'throwIfNoEntry: false');
const big = fs.statSync(at('a.txt'), { bigint: true });
eq(`${typeof big.size} ${big.isFile()} ${big.mtimeMs} ${big.mtimeNs}`, 'bigint true 2000000 2000000000000',
   'bigint stats');
eq(fs.existsSync(at('a.txt')), true, 'existsSync of a file');
eq(fs.existsSync(missing), false, 'existsSync of a missing file');
eq(fs.existsSync(undefined), false, 'existsSync of nonsense');
throws(() => fs.accessSync(missing), { code: 'ENOENT', syscall: 'access' }, 'accessSync of a missing file');
fs.chmodSync(at('b.bin'), 0o640);
eq((fs.statSync(at('b.bin')).mode & 0o777).toString(8), '640', 'chmodSync');
fs.chmodSync(at('b.bin'), '600');
eq((fs.statSync(at('b.bin')).mode & 0o777).toString(8), '600', 'chmodSync with an octal string');

// ---- folders
eq(fs.mkdirSync(at('p', 'q', 'r'), { recursive: true }), at('p'), 'recursive mkdir gives the first folder made');
eq(fs.mkdirSync(at('p', 'q'), { recursive: true }), undefined, 'recursive mkdir of an existing folder');
throws(() => fs.mkdirSync(at('p')), { code: 'EEXIST', syscall: 'mkdir' }, 'mkdir of an existing folder');
throws(() => fs.mkdirSync(at('a.txt', 'sub'), { recursive: true }), {
  code: 'ENOTDIR', message: `ENOTDIR: not a directory, mkdir '${at('a.txt', 'sub')}'`,
}, 'recursive mkdir below a file');
fs.writeFileSync(at('p', 'f1'), '1');
eq(fs.readdirSync(root).join(), 'a.txt,b.bin,empty,p', 'readdir lists names in order');
const dirents = fs.readdirSync(at('p'), { withFileTypes: true });
eq(dirents.map((d) => `${d.name}:${d.isDirectory()}:${d.isFile()}:${d.path === at('p')}`).join(),
   'f1:false:true:true,q:true:false:true', 'readdir withFileTypes');
eq(dirents[0].constructor.name, 'Dirent', 'Dirent class');
eq(fs.readdirSync(at('p'), { recursive: true }).sort().join(),
   ['f1', 'q', path.join('q', 'r')].join(), 'readdir recursive');
const temp = fs.mkdtempSync(at('t-'));
eq(path.basename(temp).length, 8, 'mkdtemp appends six characters');
fs.rmdirSync(temp);
throws(() => fs.rmSync(at('p')), {
  name: 'SystemError', code: 'ERR_FS_EISDIR',
  message: `Path is a directory: rm returned EISDIR (is a directory) ${at('p')}`,
}, 'rm of a folder without recursive');
throws(() => fs.rmSync(missing), { code: 'ENOENT', syscall: 'lstat' }, 'rm of a missing file');
fs.rmSync(missing, { force: true });
eq(fs.existsSync(at('p')), true, 'rm force of a missing file does nothing');
fs.rmSync(at('p'), { recursive: true });
eq(fs.existsSync(at('p')), false, 'rm recursive removes a tree');
throws(() => fs.rmdirSync(at('a.txt')), { code: 'ENOTDIR', syscall: 'rmdir' }, 'rmdir of a file');
throws(() => fs.unlinkSync(root), { code: 'EISDIR', syscall: 'unlink' }, 'unlink of a folder');

// ---- rename, copy, links
fs.copyFileSync(at('a.txt'), at('copy.txt'));
eq(fs.readFileSync(at('copy.txt'), 'utf8'), 'héllo\nmore', 'copyFileSync');
throws(() => fs.copyFileSync(at('a.txt'), at('copy.txt'), fs.constants.COPYFILE_EXCL), {
  code: 'EEXIST', syscall: 'copyfile',
  message: `EEXIST: file already exists, copyfile '${at('a.txt')}' -> '${at('copy.txt')}'`,
}, 'copyFile with COPYFILE_EXCL');
fs.renameSync(at('copy.txt'), at('moved.txt'));
eq(`${fs.existsSync(at('copy.txt'))} ${fs.existsSync(at('moved.txt'))}`, 'false true', 'renameSync');
fs.unlinkSync(at('moved.txt'));
fs.symlinkSync('a.txt', at('link'));
eq(fs.readlinkSync(at('link')), 'a.txt', 'readlinkSync');
eq(fs.lstatSync(at('link')).isSymbolicLink(), true, 'lstat sees the link');
eq(fs.statSync(at('link')).isFile(), true, 'stat follows the link');
eq(fs.realpathSync(at('link')), fs.realpathSync(at('a.txt')), 'realpathSync resolves the link');
const missingInside = at('nope', 'x');
throws(() => fs.realpathSync(missingInside), {
  code: 'ENOENT', syscall: 'lstat', path: at('nope'),
}, 'realpath of a missing path names its first missing part');
throws(() => fs.symlinkSync('a.txt', at('link')), {
  message: `EEXIST: file already exists, symlink 'a.txt' -> '${at('link')}'`,
}, 'symlink over an existing entry');

// ---- file descriptors
const fd = fs.openSync(at('fd.txt'), 'w+');
eq(fs.writeSync(fd, 'abcdef'), 6, 'writeSync of a string');
eq(fs.writeSync(fd, Buffer.from('XY'), 0, 2, 1), 2, 'writeSync at a position');
const buf = Buffer.alloc(10);
eq(fs.readSync(fd, buf, 0, 10, 0), 6, 'readSync from the start');
eq(buf.toString('utf8', 0, 6), 'aXYdef', 'what readSync read');
eq(fs.readSync(fd, buf, { position: 4, length: 2 }), 2, 'readSync with options');
eq(buf.toString('utf8', 0, 2), 'ef', 'what readSync read with options');
// Into a DataView over the middle of a buffer: its own bytes only.
const behind = new Uint8Array(6);
eq(fs.readSync(fd, new DataView(behind.buffer, 2, 3), 1, 2, 0), 2, 'readSync into a DataView');
eq(behind.join(), '0,0,0,97,88,0', 'what readSync read into a DataView');
eq(fs.fstatSync(fd).size, 6, 'fstatSync');
fs.ftruncateSync(fd, 3);
eq(fs.readFileSync(fd, 'utf8'), '', 'readFileSync of an fd reads on from its position');
fs.closeSync(fd);
eq(fs.readFileSync(at('fd.txt'), 'utf8'), 'aXY', 'ftruncateSync');
throws(() => fs.readSync(fd, buf, 0, 1, 0), { code: 'EBADF', syscall: 'read' }, 'read after close');
throws(() => fs.readSync(0, buf, 0, 11), { name: 'RangeError', code: 'ERR_OUT_OF_RANGE' }, 'read past the buffer');

eq(fs.constants.O_CREAT !== undefined && fs.constants.S_IFDIR === 0o040000 && fs.constants.F_OK === 0,
   true, 'fs.constants');

// ---- callbacks, promises and streams, one after another so the output is in order
const viaCallback = (fn, ...args) => new Promise((resolve) => fn(...args, (...r) => resolve(r)));

(async () => {
  const [err1, text] = await viaCallback(fs.readFile, at('a.txt'), 'utf8');
  eq(`${err1} ${text}`, 'null héllo\nmore', 'readFile with a callback');
  const [err2] = await viaCallback(fs.readFile, missing);
  eq(`${err2.code} ${err2.syscall} ${err2.message}`,
     `ENOENT open ENOENT: no such file or directory, open '${missing}'`, 'readFile callback error');
  const [err3] = await viaCallback(fs.readFile, root);
  eq(err3.code, 'EISDIR', 'readFile of a folder, callback');
  const [, stats] = await viaCallback(fs.stat, at('a.txt'));
  eq(stats.isFile(), true, 'stat with a callback');
  const [existsResult] = await viaCallback(fs.exists, missing);
  eq(existsResult, false, 'exists with a callback');
  await viaCallback(fs.writeFile, at('cb.txt'), 'one');
  await viaCallback(fs.appendFile, at('cb.txt'), 'two');
  eq(fs.readFileSync(at('cb.txt'), 'utf8'), 'onetwo', 'writeFile and appendFile with callbacks');
  const [, first] = await viaCallback(fs.mkdir, at('m', 'n'), { recursive: true });
  eq(first, at('m'), 'recursive mkdir with a callback');
  const [, names] = await viaCallback(fs.readdir, at('m'));
  eq(names.join(), 'n', 'readdir with a callback');
  const [, fdc] = await viaCallback(fs.open, at('cb.txt'), 'r');
  const [, n, same] = await viaCallback(fs.read, fdc, Buffer.alloc(3), 0, 3, 3);
  eq(`${n} ${same.toString()}`, '3 two', 'read with a callback');
  const view = new DataView(new ArrayBuffer(4), 1);
  const [, got, sameView] = await viaCallback(fs.read, fdc, view, 0, 3, 0);
  eq(`${got} ${sameView === view} ${new Uint8Array(view.buffer).join()}`, '3 true 0,111,110,101',
    'read into a DataView with a callback');
  const [closeErr] = await viaCallback(fs.close, fdc);
  eq(closeErr, null, 'close with a callback');
  const [rmErr] = await viaCallback(fs.rm, at('m'), { recursive: true });
  eq(`${rmErr} ${fs.existsSync(at('m'))}`, 'null false', 'rm with a callback');

  const fsp = require('fs/promises');
  eq(fsp, fs.promises, 'fs/promises is fs.promises');
  await fsp.writeFile(at('p.txt'), 'promised');
  eq(await fsp.readFile(at('p.txt'), 'utf8'), 'promised', 'promises readFile');
  eq((await fsp.stat(at('p.txt'))).size, 8, 'promises stat');
  try {
    await fsp.readFile(missing);
    eq('resolved', 'rejected', 'promises readFile of a missing file');
  } catch (error) {
    eq(`${error.code} ${error.message}`, `ENOENT ENOENT: no such file or directory, open '${missing}'`,
       'promises readFile of a missing file');
  }
  try {
    await fsp.access(missing);
  } catch (error) {
    eq(error.syscall, 'access', 'promises access of a missing file');
  }
  const handle = await fsp.open(at('p.txt'), 'r+');
  const { bytesRead } = await handle.read(Buffer.alloc(4), 0, 4, 0);
  eq(bytesRead, 4, 'FileHandle read');
  await handle.write('P', 0);
  eq(await handle.readFile('utf8'), 'Promised', 'positioned reads and writes leave a FileHandle where it was');
  await handle.close();
  eq(fs.readFileSync(at('p.txt'), 'utf8'), 'Promised', 'FileHandle write');
  eq((await fsp.readdir(root)).includes('p.txt'), true, 'promises readdir');
  await fsp.rm(at('p.txt'));
  eq(fs.existsSync(at('p.txt')), false, 'promises rm');

  // Streams: write a file in pieces, read it back whole and in a range.
  const out = fs.createWriteStream(at('s.txt'));
  const events = [];
  out.on('open', () => events.push('open'));
  out.write('abc');
  out.write(Buffer.from('def'));
  await new Promise((resolve) => out.end('ghi', resolve));
  await new Promise((resolve) => (out.closed ? resolve() : out.on('close', resolve)));
  eq(`${events.join()} ${out.bytesWritten}`, 'open 9', 'write stream events and bytesWritten');
  eq(fs.readFileSync(at('s.txt'), 'utf8'), 'abcdefghi', 'write stream content');
  const read = async (options) => {
    const chunks = [];
    for await (const chunk of fs.createReadStream(at('s.txt'), options)) chunks.push(chunk);
    return chunks.join('');
  };
  eq(await read({ encoding: 'utf8' }), 'abcdefghi', 'read stream');
  eq(await read({ encoding: 'utf8', start: 2, end: 4 }), 'cde', 'read stream start and end (inclusive)');
  eq(await read({ encoding: 'utf8', highWaterMark: 4 }), 'abcdefghi', 'read stream in small chunks');
  const broken = fs.createReadStream(missing);
  const [streamErr] = await new Promise((resolve) => broken.on('error', (e) => resolve([e])));
  eq(`${streamErr.code} ${streamErr.syscall}`, 'ENOENT open', 'read stream of a missing file');

  // Watching: a new file in a watched folder is a 'rename' event with its name.
  throws(() => fs.watch(missing), {
    code: 'ENOENT', syscall: 'watch', filename: missing,
    message: `ENOENT: no such file or directory, watch '${missing}'`,
  }, 'watch of a missing path');
  const watcher = fs.watch(root);
  const seen = await new Promise((resolve) => {
    watcher.once('change', (type, name) => resolve(`${type} ${name}`));
    fs.writeFileSync(at('watched.txt'), 'x');
  });
  eq(seen, 'rename watched.txt', 'watch sees a new file');
  const closed = await new Promise((resolve) => {
    watcher.on('close', () => resolve('closed'));
    watcher.close();
  });
  eq(closed, 'closed', 'a closed watcher says so');

  fs.rmSync(root, { recursive: true, force: true });
  eq(fs.existsSync(root), false, 'scratch folder removed');
})();
