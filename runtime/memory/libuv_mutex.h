// A lock on libuv's mutex. The Windows builds use mingw's win32 thread model,
// whose standard library has no std::mutex.
#pragma once

#include <uv.h>

namespace norv {

struct LibuvMutex {
  uv_mutex_t mutex;
  LibuvMutex() { uv_mutex_init(&mutex); }
  ~LibuvMutex() { uv_mutex_destroy(&mutex); }
  LibuvMutex(const LibuvMutex&) = delete;
  LibuvMutex& operator=(const LibuvMutex&) = delete;
};

struct LibuvLock {
  LibuvMutex& held;
  explicit LibuvLock(LibuvMutex& m) : held(m) { uv_mutex_lock(&held.mutex); }
  ~LibuvLock() { uv_mutex_unlock(&held.mutex); }
  LibuvLock(const LibuvLock&) = delete;
  LibuvLock& operator=(const LibuvLock&) = delete;
};

}  // namespace norv
