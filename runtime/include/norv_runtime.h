// The interface of the script runtime library norvrt: five plain C functions
// with the platform's default calling convention, used by the loader and the
// windowed runner. Strings are NUL-terminated 8-bit strings.
#pragma once

#include <stdint.h>

#include "norv_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opaque handle to one runtime instance.
typedef void* RuntimeHandle;

// Called by the runtime for a module's source: gets the user pointer given to
// norv_init and the module's full name ("/lib/util"); returns a NUL-terminated
// buffer from norv_alloc, which the runtime then owns, or null when there is no
// such module.
typedef char* (*ModuleProvider)(void* user, const char* name);

// Makes a runtime. With a module root (the loader passes "/"), every module is
// asked of the provider by its full name; without one, modules are files.
// Returns null only when memory runs out.
NORV_API RuntimeHandle norv_init(const char* root, ModuleProvider provider, void* user);

// Runs the main module `name` and the event loop to the end. Returns 0 after
// storing the script's exit code through `exit_code`, non-zero on failure.
NORV_API int norv_run_script(RuntimeHandle handle, const char* name, int32_t* exit_code);

// Returns the size the last error message needs, terminator included, and
// copies it into `buffer` when `size` is large enough. Never writes past `size`.
NORV_API uint32_t norv_get_error_msg(RuntimeHandle handle, char* buffer, uint32_t size);

// Frees the runtime and everything it holds. Accepts null.
NORV_API void norv_shutdown(RuntimeHandle handle);

// A buffer of at least `size` bytes for a provider to fill and hand over;
// null when memory runs out.
NORV_API void* norv_alloc(uint32_t size);

#ifdef __cplusplus
}
#endif
