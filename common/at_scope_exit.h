// Runs a function when its scope ends, however it ends: for what a C library
// hands out with a matching free call (uv_free_cpu_info, js_free) and no
// holder type of its own.
//   AtScopeExit free_later([&] { uv_free_cpu_info(cpus, count); });
#pragma once

#include <utility>

namespace norv {

template <typename F>
struct AtScopeExit {
  F run;
  explicit AtScopeExit(F f) : run(std::move(f)) {}
  AtScopeExit(const AtScopeExit&) = delete;
  AtScopeExit& operator=(const AtScopeExit&) = delete;
  ~AtScopeExit() { run(); }
};

}  // namespace norv
