// How the runtime library's functions cross the shared-library boundary:
// exported while norvrt itself is built, imported by the programs that use it.
#pragma once

#if defined(_WIN32)
#  if defined(NORVRT_BUILDING)
#    define NORV_API __declspec(dllexport)
#  else
#    define NORV_API __declspec(dllimport)
#  endif
#else
#  define NORV_API __attribute__((visibility("default")))
#endif
