// The native half of `fs`: one function a system call, on libuv's uv_fs_*.
// Each takes its arguments already checked by the JS half, and a last argument
// that is either undefined (run now, throw on failure) or a function (run on
// the thread pool, then called back as callback(error, result) on the loop).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <uv.h>

#include "builtins/builtins.h"
#include "builtins/fs.h"
#include "engine/buffer_bytes.h"
#include "engine/js_value.h"
#include "engine/system_error.h"
#include "loop/async_context.h"
#include "loop/event_loop.h"

namespace norv {
namespace {

enum class Op {
  Open, Close, Read, Write, ReadFile, Stat, Lstat, Fstat, Readdir, Mkdir, Mkdtemp, Rmdir,
  Unlink, Rename, CopyFile, Realpath, Readlink, Symlink, Chmod, Fchmod, Utimes, Futimes, Lutimes,
  Access, Fsync, Ftruncate,
};

// One call: its inputs, and what it produced. Owns every byte it needs while it
// runs on another thread, except read/write buffers, kept alive by `keep`.
struct FsJob {
  Op op;
  std::string path, dest;
  int flags = 0;
  int mode = 0;
  uv_file fd = -1;
  int64_t position = -1;
  double atime = 0, mtime = 0;
  // read/write: the script's bytes when run at once; a copy of its own when
  // run on the thread pool, so that no other thread touches the engine's memory.
  uint8_t* data = nullptr;
  size_t length = 0;
  std::vector<uint8_t> copy;
  size_t copy_to = 0;       // async read: offset in `keep`'s bytes for the result
  std::string text;         // write of a string; realpath, readlink, mkdtemp results
  bool as_text = false;     // readFile: a string rather than bytes

  // Results. `result` < 0 is a libuv error, from `syscall`; `error_path` says
  // whether the error names the path (some of readFile's steps do not).
  int64_t result = 0;
  const char* syscall = nullptr;
  bool error_path = true;
  uv_stat_t stat{};
  std::vector<std::pair<std::string, int>> entries;
  char* file = nullptr;     // readFile: malloc'd, handed to the ArrayBuffer
  size_t file_size = 0;
  uint64_t too_large = 0;   // readFile: the size of a file larger than a read may be

  // The asynchronous form. `ctx` is null once the runtime has gone: the job
  // then only finishes its system call and is freed.
  uv_work_t work{};
  JSContext* ctx;
  JSValue callback = JS_UNDEFINED;
  JSValue keep = JS_UNDEFINED;  // async read: the view the result goes to
  JSValue async_context = JS_UNDEFINED;  // the caller's, for the callback

  explicit FsJob(JSContext* c) : ctx(c) {}
  FsJob(const FsJob&) = delete;
  FsJob& operator=(const FsJob&) = delete;
  ~FsJob() {
    std::free(file);
    detach();
  }
  void detach() {
    if (ctx) {
      JS_FreeValue(ctx, callback);
      JS_FreeValue(ctx, keep);
      JS_FreeValue(ctx, async_context);
    }
    callback = keep = async_context = JS_UNDEFINED;
    ctx = nullptr;
  }
};

// What fs keeps for a runtime: its jobs on the thread pool, so that a runtime
// that ends with some still running lets go of them before its engine goes.
// Only the runtime's own thread touches it.
struct FsState {
  std::unordered_set<FsJob*> pending;
};

std::unordered_set<FsJob*>& pending_jobs(JSContext* ctx) {
  void*& state = native_state(ctx, "fs");
  if (!state) state = new FsState;
  return static_cast<FsState*>(state)->pending;
}

// Runs one uv_fs_* call synchronously (no loop, no callback) and keeps its
// outcome; true when it succeeded.
template <typename F>
bool sync_call(FsJob& job, const char* syscall, F&& call) {
  uv_fs_t req;
  int64_t r = call(&req);
  if (r >= 0 && req.result < 0) r = req.result;
  job.syscall = syscall;
  if (r < 0) {
    job.result = r;
    uv_fs_req_cleanup(&req);
    return false;
  }
  job.result = req.result;
  switch (job.op) {
    case Op::Stat: case Op::Lstat: case Op::Fstat: job.stat = req.statbuf; break;
    case Op::Realpath: case Op::Readlink: job.text = static_cast<const char*>(req.ptr); break;
    case Op::Mkdtemp: job.text = req.path; break;
    case Op::Readdir: {
      uv_dirent_t entry;
      while (uv_fs_scandir_next(&req, &entry) != UV_EOF)
        job.entries.emplace_back(entry.name, static_cast<int>(entry.type));
      break;
    }
    default: break;
  }
  uv_fs_req_cleanup(&req);
  return true;
}

// The most one read may ask for, and so the largest file readFile reads, as in Node.
constexpr uint64_t kMaxRead = 2147483647;

// Reads a whole file: sized by fstat when it is a regular file, else in chunks
// until the end (pipes, /proc files).
void read_whole_file(FsJob& job) {
  bool by_fd = job.fd >= 0;
  uv_file fd = job.fd;
  uv_fs_t req;
  if (!by_fd) {
    int r = uv_fs_open(nullptr, &req, job.path.c_str(), job.flags, 0666, nullptr);
    uv_fs_req_cleanup(&req);
    if (r < 0) {
      job.result = r;
      job.syscall = "open";
      return;
    }
    fd = r;
  }
  job.error_path = false;
  int r = uv_fs_fstat(nullptr, &req, fd, nullptr);
  uint64_t size = req.statbuf.st_size;
  bool regular = (req.statbuf.st_mode & S_IFMT) == S_IFREG;
  uv_fs_req_cleanup(&req);
  if (r < 0) {
    job.result = r;
    job.syscall = "fstat";
  } else if (regular && size > kMaxRead) {
    job.too_large = size;
    job.result = UV_EFBIG;
  } else {
    size_t capacity = regular && size > 0 ? static_cast<size_t>(size) : 64 * 1024;
    size_t used = 0;
    char* bytes = static_cast<char*>(std::malloc(capacity ? capacity : 1));
    if (!bytes) {
      job.result = UV_ENOMEM;
      job.syscall = "read";
    }
    while (bytes) {
      if (used == capacity) {
        // A regular file read to its size is done; anything else may go on.
        if (regular && size > 0) break;
        if (capacity > kMaxRead / 2) {
          std::free(bytes);
          bytes = nullptr;
          job.too_large = used;
          job.result = UV_EFBIG;
          break;
        }
        capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(bytes, capacity));
        if (!grown) {
          std::free(bytes);
          bytes = nullptr;
          job.result = UV_ENOMEM;
          job.syscall = "read";
          break;
        }
        bytes = grown;
      }
      uv_buf_t buf = uv_buf_init(bytes + used, static_cast<unsigned>(capacity - used));
      int n = uv_fs_read(nullptr, &req, fd, &buf, 1, -1, nullptr);
      uv_fs_req_cleanup(&req);
      if (n < 0) {
        std::free(bytes);
        bytes = nullptr;
        job.result = n;
        job.syscall = "read";
        break;
      }
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    if (bytes) {
      job.file = bytes;
      job.file_size = used;
      job.result = 0;
    }
  }
  if (!by_fd) {
    uv_fs_close(nullptr, &req, fd, nullptr);
    uv_fs_req_cleanup(&req);
  }
}

void run(FsJob& job) {
  const char* p = job.path.c_str();
  const char* d = job.dest.c_str();
  switch (job.op) {
    case Op::Open:
      sync_call(job, "open", [&](uv_fs_t* r) { return uv_fs_open(nullptr, r, p, job.flags, job.mode, nullptr); });
      break;
    case Op::Close:
      sync_call(job, "close", [&](uv_fs_t* r) { return uv_fs_close(nullptr, r, job.fd, nullptr); });
      break;
    case Op::Read: case Op::Write: {
      bool is_read = job.op == Op::Read;
      char* base = job.data ? reinterpret_cast<char*>(job.data)
                   : !job.copy.empty() ? reinterpret_cast<char*>(job.copy.data()) : job.text.data();
      size_t length = job.data ? job.length : !job.copy.empty() ? job.copy.size() : job.text.size();
      uv_buf_t buf = uv_buf_init(base, static_cast<unsigned>(length));
      sync_call(job, is_read ? "read" : "write", [&](uv_fs_t* r) {
        return is_read ? uv_fs_read(nullptr, r, job.fd, &buf, 1, job.position, nullptr)
                       : uv_fs_write(nullptr, r, job.fd, &buf, 1, job.position, nullptr);
      });
      job.error_path = false;
      break;
    }
    case Op::ReadFile: read_whole_file(job); break;
    case Op::Stat:
      sync_call(job, "stat", [&](uv_fs_t* r) { return uv_fs_stat(nullptr, r, p, nullptr); });
      break;
    case Op::Lstat:
      sync_call(job, "lstat", [&](uv_fs_t* r) { return uv_fs_lstat(nullptr, r, p, nullptr); });
      break;
    case Op::Fstat:
      sync_call(job, "fstat", [&](uv_fs_t* r) { return uv_fs_fstat(nullptr, r, job.fd, nullptr); });
      break;
    case Op::Readdir:
      sync_call(job, "scandir", [&](uv_fs_t* r) { return uv_fs_scandir(nullptr, r, p, 0, nullptr); });
      break;
    case Op::Mkdir:
      sync_call(job, "mkdir", [&](uv_fs_t* r) { return uv_fs_mkdir(nullptr, r, p, job.mode, nullptr); });
      break;
    case Op::Mkdtemp: {
      std::string templ = job.path + "XXXXXX";
      sync_call(job, "mkdtemp", [&](uv_fs_t* r) { return uv_fs_mkdtemp(nullptr, r, templ.c_str(), nullptr); });
      if (job.result < 0) job.path = templ;
      break;
    }
    case Op::Rmdir:
      sync_call(job, "rmdir", [&](uv_fs_t* r) { return uv_fs_rmdir(nullptr, r, p, nullptr); });
      break;
    case Op::Unlink:
      sync_call(job, "unlink", [&](uv_fs_t* r) { return uv_fs_unlink(nullptr, r, p, nullptr); });
      break;
    case Op::Rename:
      sync_call(job, "rename", [&](uv_fs_t* r) { return uv_fs_rename(nullptr, r, p, d, nullptr); });
      break;
    case Op::CopyFile:
      sync_call(job, "copyfile", [&](uv_fs_t* r) { return uv_fs_copyfile(nullptr, r, p, d, job.flags, nullptr); });
      break;
    case Op::Realpath:
      sync_call(job, "realpath", [&](uv_fs_t* r) { return uv_fs_realpath(nullptr, r, p, nullptr); });
      break;
    case Op::Readlink:
      sync_call(job, "readlink", [&](uv_fs_t* r) { return uv_fs_readlink(nullptr, r, p, nullptr); });
      break;
    case Op::Symlink:
      sync_call(job, "symlink", [&](uv_fs_t* r) { return uv_fs_symlink(nullptr, r, p, d, job.flags, nullptr); });
      break;
    case Op::Chmod:
      sync_call(job, "chmod", [&](uv_fs_t* r) { return uv_fs_chmod(nullptr, r, p, job.mode, nullptr); });
      break;
    case Op::Fchmod:
      sync_call(job, "fchmod", [&](uv_fs_t* r) { return uv_fs_fchmod(nullptr, r, job.fd, job.mode, nullptr); });
      break;
    case Op::Utimes:
      sync_call(job, "utime", [&](uv_fs_t* r) { return uv_fs_utime(nullptr, r, p, job.atime, job.mtime, nullptr); });
      break;
    case Op::Futimes:
      sync_call(job, "futime", [&](uv_fs_t* r) { return uv_fs_futime(nullptr, r, job.fd, job.atime, job.mtime, nullptr); });
      break;
    case Op::Lutimes:
      sync_call(job, "lutime", [&](uv_fs_t* r) { return uv_fs_lutime(nullptr, r, p, job.atime, job.mtime, nullptr); });
      break;
    case Op::Access:
      sync_call(job, "access", [&](uv_fs_t* r) { return uv_fs_access(nullptr, r, p, job.mode, nullptr); });
      break;
    case Op::Fsync:
      sync_call(job, "fsync", [&](uv_fs_t* r) { return uv_fs_fsync(nullptr, r, job.fd, nullptr); });
      break;
    case Op::Ftruncate:
      sync_call(job, "ftruncate", [&](uv_fs_t* r) { return uv_fs_ftruncate(nullptr, r, job.fd, job.position, nullptr); });
      break;
  }
}

double time_ms(const uv_timespec_t& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

JSValue fs_stat_array(JSContext* ctx, const uv_stat_t& s) {
  const double fields[] = {
      static_cast<double>(s.st_dev), static_cast<double>(s.st_mode),
      static_cast<double>(s.st_nlink), static_cast<double>(s.st_uid),
      static_cast<double>(s.st_gid), static_cast<double>(s.st_rdev),
      static_cast<double>(s.st_blksize), static_cast<double>(s.st_ino),
      static_cast<double>(s.st_size), static_cast<double>(s.st_blocks),
      time_ms(s.st_atim), time_ms(s.st_mtim), time_ms(s.st_ctim), time_ms(s.st_birthtim)};
  JSValue array = JS_NewArray(ctx);
  if (JS_IsException(array)) return array;
  for (uint32_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    if (JS_SetPropertyUint32(ctx, array, i, JS_NewFloat64(ctx, fields[i])) < 0) {
      JS_FreeValue(ctx, array);
      return JS_EXCEPTION;
    }
  }
  return array;
}

namespace {

JSValue string_value(JSContext* ctx, const std::string& s) {
  return JS_NewStringLen(ctx, s.data(), s.size());
}

// The error of a failed job, or JS_UNDEFINED when it succeeded.
JSValue job_error(JSContext* ctx, FsJob& job) {
  if (job.result >= 0) return JS_UNDEFINED;
  if (job.too_large)
    return new_error(ctx, "File size (" + std::to_string(job.too_large) + ") is greater than 2 GiB",
                     "ERR_FS_FILE_TOO_LARGE", ErrorKind::RangeError);
  bool two_paths = job.op == Op::Rename || job.op == Op::CopyFile || job.op == Op::Symlink;
  const char* path = job.error_path && !job.path.empty() && job.fd < 0 ? job.path.c_str() : nullptr;
  return make_system_error(ctx, static_cast<int>(job.result), job.syscall, path,
                           two_paths ? job.dest.c_str() : nullptr);
}

// What a successful job gives back to the script.
JSValue job_value(JSContext* ctx, FsJob& job) {
  switch (job.op) {
    case Op::Open: case Op::Read: case Op::Write:
      return JS_NewInt64(ctx, job.result);
    case Op::ReadFile: {
      if (job.as_text) return JS_NewStringLen(ctx, job.file ? job.file : "", job.file_size);
      char* bytes = job.file;
      job.file = nullptr;
      JSValue buffer = JS_NewArrayBuffer(
          ctx, reinterpret_cast<uint8_t*>(bytes), job.file_size,
          [](JSRuntime*, void*, void* ptr) { std::free(ptr); }, nullptr, false);
      if (JS_IsException(buffer)) std::free(bytes);
      return buffer;
    }
    case Op::Stat: case Op::Lstat: case Op::Fstat:
      return fs_stat_array(ctx, job.stat);
    case Op::Realpath: case Op::Readlink: case Op::Mkdtemp:
      return string_value(ctx, job.text);
    case Op::Readdir: {
      // Names, or [names, types] when the script asked for types.
      JSValue names = JS_NewArray(ctx);
      if (JS_IsException(names)) return names;
      JSValue types = job.flags ? JS_NewArray(ctx) : JS_UNDEFINED;
      if (JS_IsException(types)) {
        JS_FreeValue(ctx, names);
        return types;
      }
      for (uint32_t i = 0; i < job.entries.size(); ++i) {
        JS_SetPropertyUint32(ctx, names, i, string_value(ctx, job.entries[i].first));
        if (job.flags) JS_SetPropertyUint32(ctx, types, i, JS_NewInt32(ctx, job.entries[i].second));
      }
      if (!job.flags) return names;
      JSValue pair = JS_NewArray(ctx);
      JS_SetPropertyUint32(ctx, pair, 0, names);
      JS_SetPropertyUint32(ctx, pair, 1, types);
      return pair;
    }
    default:
      return JS_UNDEFINED;
  }
}

// Back on the loop's thread: callback(error) or callback(null, result).
void finish(uv_work_t* work, int status) {
  std::unique_ptr<FsJob> job(static_cast<FsJob*>(work->data));
  JSContext* ctx = job->ctx;
  if (!ctx) return;
  pending_jobs(ctx).erase(job.get());
  if (status < 0 && job->result >= 0) {
    job->result = status;
    job->syscall = "uv_queue_work";
  }
  // An async read lands in the script's buffer here, on the loop's thread,
  // if that buffer still has room for it.
  if (job->op == Op::Read && job->result > 0) {
    std::span<uint8_t> bytes;
    try {
      bytes = view_bytes(ctx, job->keep);
    } catch (const ScriptException&) {
      JS_FreeValue(ctx, JS_GetException(ctx));
    }
    size_t n = static_cast<size_t>(job->result);
    if (job->copy_to + n <= bytes.size()) std::memcpy(bytes.data() + job->copy_to, job->copy.data(), n);
  }
  JSValue args[2] = {JS_NULL, JS_UNDEFINED};
  args[0] = guard(ctx, [&] { return job_error(ctx, *job); });
  if (!JS_IsException(args[0]) && job->result >= 0) {
    args[0] = JS_NULL;
    args[1] = guard(ctx, [&] { return job_value(ctx, *job); });
  }
  if (JS_IsException(args[0]) || JS_IsException(args[1])) {
    // Out of memory while building the result: the callback gets that error.
    args[0] = JS_GetException(ctx);
    args[1] = JS_UNDEFINED;
  }
  invoke_callback_in(ctx, job->async_context, job->callback, JS_UNDEFINED, job->result < 0 ? 1 : 2, args);
  JS_FreeValue(ctx, args[0]);
  JS_FreeValue(ctx, args[1]);
}

// Runs `job` now, or hands it to the thread pool when `callback` is a function.
JSValue start(JSContext* ctx, std::unique_ptr<FsJob> job, JSValueConst callback) {
  if (!JS_IsFunction(ctx, callback)) {
    run(*job);
    if (job->result < 0) {
      JSValue error = job_error(ctx, *job);
      return JS_IsException(error) ? error : JS_Throw(ctx, error);
    }
    return job_value(ctx, *job);
  }
  // Reads and writes off the loop's thread go through the job's own bytes.
  if (job->data) {
    if (job->op == Op::Write) job->copy.assign(job->data, job->data + job->length);
    else job->copy.resize(job->length);
    job->data = nullptr;
  }
  job->callback = JS_DupValue(ctx, callback);
  job->async_context = JS_GetAsyncContext(ctx);
  job->work.data = job.get();
  std::unordered_set<FsJob*>& pending = pending_jobs(ctx);
  pending.insert(job.get());
  int r = uv_queue_work(uv_loop_of(ctx), &job->work,
                        [](uv_work_t* w) { run(*static_cast<FsJob*>(w->data)); }, finish);
  if (r < 0) {
    pending.erase(job.get());
    return throw_system_error(ctx, r, "uv_queue_work");
  }
  job.release();  // finish() owns it now
  return JS_UNDEFINED;
}

// Argument helpers: the JS half has checked types, so these only convert.
bool get_string(JSContext* ctx, JSValueConst v, std::string& out) {
  size_t n;
  const char* s = JS_ToCStringLen(ctx, &n, v);
  if (!s) return false;
  out.assign(s, n);
  JS_FreeCString(ctx, s);
  return true;
}

int32_t get_int(JSContext* ctx, JSValueConst v) {
  int32_t n = 0;
  JS_ToInt32(ctx, &n, v);
  return n;
}

int64_t get_int64(JSContext* ctx, JSValueConst v) {
  int64_t n = -1;
  if (JS_IsUndefined(v) || JS_IsNull(v)) return -1;
  JS_ToInt64(ctx, &n, v);
  return n;
}

double get_double(JSContext* ctx, JSValueConst v) {
  double d = 0;
  JS_ToFloat64(ctx, &d, v);
  return d;
}

JSValueConst arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }

// Calls taking (path, callback).
JSValue js_path_call(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  return start(ctx, std::move(job), arg(argc, argv, 1));
}

// Calls taking (path, number, callback): mkdir, chmod, access (mode); open (flags, mode).
JSValue js_path_mode_call(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  if (job->op == Op::Open) {
    job->flags = get_int(ctx, arg(argc, argv, 1));
    job->mode = get_int(ctx, arg(argc, argv, 2));
    return start(ctx, std::move(job), arg(argc, argv, 3));
  }
  job->mode = get_int(ctx, arg(argc, argv, 1));
  return start(ctx, std::move(job), arg(argc, argv, 2));
}

// Calls taking (fd, callback): close, fstat, fsync.
JSValue js_fd_call(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  job->fd = get_int(ctx, arg(argc, argv, 0));
  return start(ctx, std::move(job), arg(argc, argv, 1));
}

// (fd, number, callback): fchmod (mode), ftruncate (length).
JSValue js_fd_number_call(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  job->fd = get_int(ctx, arg(argc, argv, 0));
  if (job->op == Op::Fchmod) job->mode = get_int(ctx, arg(argc, argv, 1));
  else job->position = get_int64(ctx, arg(argc, argv, 1));
  return start(ctx, std::move(job), arg(argc, argv, 2));
}

// (from, to, flags, callback): rename, copyFile (mode), symlink (target, path, flags).
JSValue js_two_path_call(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  if (!get_string(ctx, arg(argc, argv, 1), job->dest)) return JS_EXCEPTION;
  job->flags = get_int(ctx, arg(argc, argv, 2));
  return start(ctx, std::move(job), arg(argc, argv, 3));
}

// (path or fd, atime seconds, mtime seconds, callback): utimes, lutimes, futimes.
JSValue js_utimes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  if (job->op == Op::Futimes) job->fd = get_int(ctx, arg(argc, argv, 0));
  else if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  job->atime = get_double(ctx, arg(argc, argv, 1));
  job->mtime = get_double(ctx, arg(argc, argv, 2));
  return start(ctx, std::move(job), arg(argc, argv, 3));
}

// readdir(path, withTypes, callback)
JSValue js_readdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = Op::Readdir;
  if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  job->flags = JS_ToBool(ctx, arg(argc, argv, 1));
  return start(ctx, std::move(job), arg(argc, argv, 2));
}

// readFile(path or fd, flags, asText, callback): the whole file as an
// ArrayBuffer, or as a string read as UTF-8.
JSValue js_read_file(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = Op::ReadFile;
  if (JS_IsNumber(arg(argc, argv, 0))) job->fd = get_int(ctx, argv[0]);
  else if (!get_string(ctx, arg(argc, argv, 0), job->path)) return JS_EXCEPTION;
  job->flags = get_int(ctx, arg(argc, argv, 1));
  job->as_text = JS_ToBool(ctx, arg(argc, argv, 2));
  JSValue result = start(ctx, std::move(job), arg(argc, argv, 3));
  return result;
}

// read(fd, view, offset, length, position, callback) and write(...) with the
// same arguments; write also takes a string in place of the view, written as
// UTF-8 (offset and length then unused).
JSValue js_read_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  auto job = std::make_unique<FsJob>(ctx);
  job->op = static_cast<Op>(magic);
  job->fd = get_int(ctx, arg(argc, argv, 0));
  JSValueConst view = arg(argc, argv, 1);
  if (job->op == Op::Write && JS_IsString(view)) {
    if (!get_string(ctx, view, job->text)) return JS_EXCEPTION;
  } else {
    std::span<uint8_t> bytes = view_bytes(ctx, view);
    int64_t from = get_int64(ctx, arg(argc, argv, 2));
    int64_t count = get_int64(ctx, arg(argc, argv, 3));
    if (from < 0 || count < 0 || static_cast<uint64_t>(from + count) > bytes.size())
      return JS_ThrowRangeError(ctx, "offset or length out of range");
    job->data = bytes.data() + from;
    job->length = static_cast<size_t>(count);
    if (job->op == Op::Read) {
      job->keep = JS_DupValue(ctx, view);
      job->copy_to = static_cast<size_t>(from);
    }
  }
  job->position = get_int64(ctx, arg(argc, argv, 4));
  JSValue result = start(ctx, std::move(job), arg(argc, argv, 5));
  return result;
}

// mkdtemp(prefix, callback)
JSValue js_mkdtemp(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
  return js_path_call(ctx, this_value, argc, argv, static_cast<int>(Op::Mkdtemp));
}

constexpr int16_t op(Op o) { return static_cast<int16_t>(o); }

const JSCFunctionListEntry kFsFunctions[] = {
    function_entry("open", 4, guarded_magic<js_path_mode_call>, op(Op::Open)),
    function_entry("close", 2, guarded_magic<js_fd_call>, op(Op::Close)),
    function_entry("read", 6, guarded_magic<js_read_write>, op(Op::Read)),
    function_entry("write", 6, guarded_magic<js_read_write>, op(Op::Write)),
    function_entry("readFile", 4, guarded<js_read_file>),
    function_entry("stat", 2, guarded_magic<js_path_call>, op(Op::Stat)),
    function_entry("lstat", 2, guarded_magic<js_path_call>, op(Op::Lstat)),
    function_entry("fstat", 2, guarded_magic<js_fd_call>, op(Op::Fstat)),
    function_entry("readdir", 3, guarded<js_readdir>),
    function_entry("mkdir", 3, guarded_magic<js_path_mode_call>, op(Op::Mkdir)),
    function_entry("mkdtemp", 2, guarded<js_mkdtemp>),
    function_entry("rmdir", 2, guarded_magic<js_path_call>, op(Op::Rmdir)),
    function_entry("unlink", 2, guarded_magic<js_path_call>, op(Op::Unlink)),
    function_entry("rename", 4, guarded_magic<js_two_path_call>, op(Op::Rename)),
    function_entry("copyFile", 4, guarded_magic<js_two_path_call>, op(Op::CopyFile)),
    function_entry("symlink", 4, guarded_magic<js_two_path_call>, op(Op::Symlink)),
    function_entry("realpath", 2, guarded_magic<js_path_call>, op(Op::Realpath)),
    function_entry("readlink", 2, guarded_magic<js_path_call>, op(Op::Readlink)),
    function_entry("chmod", 3, guarded_magic<js_path_mode_call>, op(Op::Chmod)),
    function_entry("fchmod", 3, guarded_magic<js_fd_number_call>, op(Op::Fchmod)),
    function_entry("ftruncate", 3, guarded_magic<js_fd_number_call>, op(Op::Ftruncate)),
    function_entry("utimes", 4, guarded_magic<js_utimes>, op(Op::Utimes)),
    function_entry("futimes", 4, guarded_magic<js_utimes>, op(Op::Futimes)),
    function_entry("lutimes", 4, guarded_magic<js_utimes>, op(Op::Lutimes)),
    function_entry("access", 3, guarded_magic<js_path_mode_call>, op(Op::Access)),
    function_entry("fsync", 2, guarded_magic<js_fd_call>, op(Op::Fsync)),
};

}  // namespace

void free_fs_state(JSContext*, void* state) {
  std::unique_ptr<FsState> fs(static_cast<FsState*>(state));
  // Their threads touch only the jobs' own memory; finish() frees them later.
  for (FsJob* job : fs->pending) {
    job->detach();
    uv_cancel(reinterpret_cast<uv_req_t*>(&job->work));
  }
}

JSValue init_fs_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    Value binding = take(ctx, new_binding(ctx, kFsFunctions));
    install_packed_files(ctx, binding.v);
    install_watch(ctx, binding.v);
    check(JS_SetPropertyStr(ctx, binding.v, "constants", fs_constants(ctx)));
    return binding.release();
  });
}

}  // namespace norv
