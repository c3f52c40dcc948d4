// What a specifier names for a module of the run: a built-in, or a module the
// lookup of module_resolution.h finds in the app's folder; when it names
// nothing, Node's error, worded from what the lookup reports.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/modules_state.h"
#include "quickjs.h"

namespace norv {

// What a specifier named: a module, or a built-in.
struct Target {
  ModuleRecord* module = nullptr;
  std::string builtin;
};

// Finds what `specifier` names for `from` (null: the main module's folder);
// throws as Node does when there is nothing. `lookup_folders`: require.resolve's
// `paths`, as names below the app's folder.
std::optional<Target> look_up(JSContext* ctx, const std::string& specifier, const ModuleRecord* from,
                              ResolveMode mode, const std::vector<std::string>& lookup_folders = {});

// Throws Node's error for `failure`: the lookup of `specifier` for `from` found nothing.
JSValue throw_lookup_error(JSContext* ctx, const ResolveFailure& failure, const std::string& specifier,
                           const ModuleRecord* from, ResolveMode mode);

// Throws for a module whose file went away between its lookup and its reading.
JSValue throw_gone(JSContext* ctx, const char* code, const ModuleRecord& m);

// Who asked for what, as Node's messages name them.
struct LookupRequest {
  std::string_view specifier;  // as the script wrote it
  // As the lookup was asked: an absolute path inside the app's folder is asked
  // as its name below it ("/lib/x").
  std::string_view asked;
  ResolveMode mode = ResolveMode::Require;
  std::string_view asker;  // the asking module's path, or the app's folder
  std::vector<std::string> require_stack;  // the asking module's path, then its requirers'
};

struct LookupError {
  const char* code = nullptr;
  std::string message;
  bool type_error = false;
};

// Node's error for `failure`; `display` gives a path below the app's folder as
// scripts see it.
LookupError lookup_error(const ResolveFailure& failure, const LookupRequest& request,
                         const std::function<std::string(const std::string&)>& display);

}  // namespace norv
