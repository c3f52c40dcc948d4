// fs.constants, in Node's order. Open flags come from libuv, which defines the
// ones a platform lacks as 0: those are left out, as Node leaves them out.
#include <uv.h>

#include "builtins/fs.h"

namespace norv {
namespace {

// One table row: the property name, its value, and whether the row is listed when its value is 0.
// F_OK and O_RDONLY rows set always because 0 is their real value, not a missing flag.
struct Constant {
  const char* name;
  int value;
  bool always;  // listed even when 0
};

// File type and permission bits have the same values wherever they exist.
const Constant kConstants[] = {
    {"UV_FS_SYMLINK_DIR", UV_FS_SYMLINK_DIR, true},
    {"UV_FS_SYMLINK_JUNCTION", UV_FS_SYMLINK_JUNCTION, true},
    {"O_RDONLY", UV_FS_O_RDONLY, true},
    {"O_WRONLY", UV_FS_O_WRONLY, true},
    {"O_RDWR", UV_FS_O_RDWR, true},
    {"UV_DIRENT_UNKNOWN", UV_DIRENT_UNKNOWN, true},
    {"UV_DIRENT_FILE", UV_DIRENT_FILE, true},
    {"UV_DIRENT_DIR", UV_DIRENT_DIR, true},
    {"UV_DIRENT_LINK", UV_DIRENT_LINK, true},
    {"UV_DIRENT_FIFO", UV_DIRENT_FIFO, true},
    {"UV_DIRENT_SOCKET", UV_DIRENT_SOCKET, true},
    {"UV_DIRENT_CHAR", UV_DIRENT_CHAR, true},
    {"UV_DIRENT_BLOCK", UV_DIRENT_BLOCK, true},
    {"S_IFMT", 0170000, true},
    {"S_IFREG", 0100000, true},
    {"S_IFDIR", 0040000, true},
    {"S_IFCHR", 0020000, true},
    {"S_IFBLK", 0060000, true},
    {"S_IFIFO", 0010000, true},
    {"S_IFLNK", 0120000, true},
    {"S_IFSOCK", 0140000, true},
    {"O_CREAT", UV_FS_O_CREAT, false},
    {"O_EXCL", UV_FS_O_EXCL, false},
    {"UV_FS_O_FILEMAP", UV_FS_O_FILEMAP, true},
    {"O_NOCTTY", UV_FS_O_NOCTTY, false},
    {"O_TRUNC", UV_FS_O_TRUNC, false},
    {"O_APPEND", UV_FS_O_APPEND, false},
    {"O_DIRECTORY", UV_FS_O_DIRECTORY, false},
    {"O_NOATIME", UV_FS_O_NOATIME, false},
    {"O_NOFOLLOW", UV_FS_O_NOFOLLOW, false},
    {"O_SYNC", UV_FS_O_SYNC, false},
    {"O_DSYNC", UV_FS_O_DSYNC, false},
    {"O_DIRECT", UV_FS_O_DIRECT, false},
    {"O_NONBLOCK", UV_FS_O_NONBLOCK, false},
    {"S_IRWXU", 0700, true},
    {"S_IRUSR", 0400, true},
    {"S_IWUSR", 0200, true},
    {"S_IXUSR", 0100, true},
    {"S_IRWXG", 070, true},
    {"S_IRGRP", 040, true},
    {"S_IWGRP", 020, true},
    {"S_IXGRP", 010, true},
    {"S_IRWXO", 07, true},
    {"S_IROTH", 04, true},
    {"S_IWOTH", 02, true},
    {"S_IXOTH", 01, true},
    {"F_OK", 0, true},
    {"R_OK", 4, true},
    {"W_OK", 2, true},
    {"X_OK", 1, true},
    {"UV_FS_COPYFILE_EXCL", UV_FS_COPYFILE_EXCL, true},
    {"COPYFILE_EXCL", UV_FS_COPYFILE_EXCL, true},
    {"UV_FS_COPYFILE_FICLONE", UV_FS_COPYFILE_FICLONE, true},
    {"COPYFILE_FICLONE", UV_FS_COPYFILE_FICLONE, true},
    {"UV_FS_COPYFILE_FICLONE_FORCE", UV_FS_COPYFILE_FICLONE_FORCE, true},
    {"COPYFILE_FICLONE_FORCE", UV_FS_COPYFILE_FICLONE_FORCE, true},
};

}  // namespace

// Makes a new object and gives it one int32 property per kept row, in table order. Rows that are 0
// and not marked always are skipped: where libuv defines UV_FS_O_NOATIME as 0, O_NOATIME is
// absent, but F_OK still appears as 0. The result is JS_EXCEPTION if creating the object or
// setting any property fails.
JSValue fs_constants(JSContext* ctx) {
  JSValue object = JS_NewObject(ctx);
  if (JS_IsException(object)) return object;
  for (const Constant& c : kConstants) {
    if (!c.always && c.value == 0) continue;
    if (JS_SetPropertyStr(ctx, object, c.name, JS_NewInt32(ctx, c.value)) < 0) {
      // The half-built object is released so a failed property set leaks nothing. The engine's
      // pending exception is left in place for the caller to see.
      JS_FreeValue(ctx, object);
      return JS_EXCEPTION;
    }
  }
  return object;
}

}  // namespace norv
