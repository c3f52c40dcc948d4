// How the runtime library's functions cross the shared-library boundary:
// exported while norvrt itself is built. Users declare them plainly, without
// dllimport, so the same objects link against norvrt.dll's import library
// (calls go through its thunks) and against the runtime linked in whole.
#pragma once

#if defined(_WIN32)
#  if defined(NORVRT_BUILDING)
#    define NORV_API __declspec(dllexport)
#  else
#    define NORV_API
#  endif
#else
#  define NORV_API __attribute__((visibility("default")))
#endif
