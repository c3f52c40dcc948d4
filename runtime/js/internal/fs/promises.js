// fs.promises: fs's callback functions as promises, and FileHandle. Made on
// the first read of fs.promises, from fs's functions as fs made them.
'use strict';

const { getBuffer } = require('internal/fs/utils');

module.exports = (fs) => {
  const {
    access, appendFile, chmod, close, copyFile, fchmod, fstat, fsync, ftruncate, futimes, lstat,
    lutimes, mkdir, mkdtemp, open, read, readFile, readdir, readlink, realpath, rename, rm, rmdir,
    stat, symlink, truncate, unlink, utimes, write, writeFile, constants,
  } = fs;

  const promisified = (fn) => (...args) => new Promise((resolve, reject) => {
    fn(...args, (err, value) => (err ? reject(err) : resolve(value)));
  });

  class FileHandle {
    constructor(fd) {
      this.fd = fd;
    }
    getAsyncId() { return -1; }
    async read(buffer, offset, length, position) {
      if (buffer === undefined || (buffer !== null && typeof buffer === 'object' && !ArrayBuffer.isView(buffer))) {
        const options = buffer || {};
        buffer = options.buffer || getBuffer().alloc(16384);
        offset = options.offset || 0;
        length = options.length !== undefined ? options.length : buffer.byteLength - offset;
        position = options.position !== undefined ? options.position : null;
      }
      const bytesRead = await new Promise((resolve, reject) => {
        read(this.fd, buffer, offset, length, position, (err, n) => (err ? reject(err) : resolve(n)));
      });
      return { bytesRead, buffer };
    }
    async write(data, ...rest) {
      const bytesWritten = await new Promise((resolve, reject) => {
        write(this.fd, data, ...rest, (err, n) => (err ? reject(err) : resolve(n)));
      });
      return { bytesWritten, buffer: data };
    }
    readFile(options) { return promises.readFile(this.fd, options); }
    writeFile(data, options) { return promises.writeFile(this.fd, data, options); }
    appendFile(data, options) { return promises.appendFile(this.fd, data, options); }
    stat(options) { return promisified(fstat)(this.fd, options || {}); }
    truncate(len) { return promisified(ftruncate)(this.fd, len || 0); }
    sync() { return promisified(fsync)(this.fd); }
    chmod(mode) { return promisified(fchmod)(this.fd, mode); }
    utimes(atime, mtime) { return promisified(futimes)(this.fd, atime, mtime); }
    close() {
      if (this.fd === -1) return Promise.resolve();
      const fd = this.fd;
      this.fd = -1;
      return promisified(close)(fd);
    }
  }

  const promises = {
    access: promisified(access),
    appendFile: (path, data, options) => promisified(appendFile)(path instanceof FileHandle ? path.fd : path, data, options),
    chmod: promisified(chmod),
    copyFile: promisified(copyFile),
    lstat: promisified(lstat),
    lutimes: promisified(lutimes),
    mkdir: promisified(mkdir),
    mkdtemp: promisified(mkdtemp),
    async open(path, flags, mode) {
      return new FileHandle(await promisified(open)(path, flags, mode));
    },
    readdir: promisified(readdir),
    readFile: (path, options) => promisified(readFile)(path instanceof FileHandle ? path.fd : path, options),
    readlink: promisified(readlink),
    realpath: promisified(realpath),
    rename: promisified(rename),
    rm: promisified(rm),
    rmdir: promisified(rmdir),
    stat: promisified(stat),
    symlink: promisified(symlink),
    truncate: promisified(truncate),
    unlink: promisified(unlink),
    utimes: promisified(utimes),
    writeFile: (path, data, options) => promisified(writeFile)(path instanceof FileHandle ? path.fd : path, data, options),
    constants,
  };

  return promises;
};
