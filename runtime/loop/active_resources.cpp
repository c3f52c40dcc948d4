#include "loop/active_resources.h"

#include <uv.h>

#include "core/runtime.h"
#include "loop/event_loop.h"
#include "loop/loop_state.h"

namespace norv {
namespace {

// Node's name for the wrap of a handle of this type; null for the types it
// does not list (the loop's own check, idle and async handles; timers, which
// are counted as Timeouts).
const char* handle_name(uv_handle_type type) {
  switch (type) {
    case UV_TTY: return "TTYWrap";
    case UV_TCP: return "TCPSocketWrap";
    case UV_NAMED_PIPE: return "PipeWrap";
    case UV_UDP: return "UDPWrap";
    case UV_PROCESS: return "ProcessWrap";
    case UV_FS_EVENT: return "FSEventWrap";
    case UV_FS_POLL: return "StatWatcher";
    case UV_SIGNAL: return "SignalWrap";
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::string> active_resources(Runtime& r) {
  std::vector<std::string> names;
  if (!loop_started(r)) return names;
  uv_loop_t* loop = uv_loop_of(r.context);
  // libuv counts its pending requests without naming them; the runtime's are
  // nearly all file system calls, which Node names so.
  for (unsigned i = 0; i < loop->active_reqs.count; ++i) names.emplace_back("FSReqCallback");
  uv_walk(
      loop,
      [](uv_handle_t* handle, void* arg) {
        const char* name = handle_name(handle->type);
        if (name && uv_is_active(handle) && uv_has_ref(handle) && !uv_is_closing(handle))
          static_cast<std::vector<std::string>*>(arg)->emplace_back(name);
      },
      &names);
  TimerCounts timers = referenced_timers(r);
  names.insert(names.end(), timers.timeouts, "Timeout");
  names.insert(names.end(), timers.immediates, "Immediate");
  return names;
}

}  // namespace norv
