#include "modules/module_lookup.h"

#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "host/host_system.h"
#include "modules/module_records.h"

namespace norv {
namespace {

JSValue throw_not_found(JSContext* ctx, const ResolveFailure& failure, const std::string& specifier,
                        const std::string& asked, const ModuleRecord* from, ResolveMode mode) {
  ModulesState& s = modules_of(ctx);
  LookupRequest request{specifier, asked, mode, from ? from->path : s.source.app_folder, {}};
  for (const ModuleRecord* m = from; m; m = m->parent) request.require_stack.push_back(m->path);
  LookupError error = lookup_error(failure, request, [&s](const std::string& name) {
    return module_script_path(s.source, name);
  });
  return throw_error(ctx, error.message, error.code, error.type_error ? ErrorKind::TypeError : ErrorKind::Error);
}

}  // namespace

std::optional<Target> look_up(JSContext* ctx, const std::string& specifier, const ModuleRecord* from,
                              ResolveMode mode, const std::vector<std::string>& lookup_folders) {
  ModulesState& s = modules_of(ctx);
  // Built-ins come before any file; "node:" with an unknown name fails as Node fails.
  // No built-in's name starts like a path, the most common specifier.
  const bool path_like = specifier.starts_with('.') || specifier.starts_with('/');
  if (std::optional<std::string> builtin = path_like ? std::nullopt : builtin_of_specifier(specifier)) {
    if (is_builtin(*builtin)) return Target{nullptr, *builtin};
    JS_FreeValue(ctx, require_script_builtin(ctx, *builtin));
    return std::nullopt;
  }
  std::string asked = specifier;
  bool outside = false;
  if (is_absolute_path(specifier)) {
    std::optional<std::string> name = module_name_of_path(s.source, specifier);
    if (name) asked = *name;
    else outside = true;
  }
  if (!outside) {
    Resolved found =
        resolve_specifier(s.files, asked, from ? parent_folder(from->name) : std::string("/"), mode, lookup_folders);
    if (found.kind == Resolved::Kind::Builtin) return Target{nullptr, found.path};
    if (found.kind == Resolved::Kind::Error) {
      throw_not_found(ctx, found.failure, specifier, asked, from, mode);
      return std::nullopt;
    }
    if (ModuleRecord* m = find_module(s, found.path)) return Target{m, {}};
  }
  // Outside the app's folder, or gone since the lookup saw it.
  throw_not_found(ctx, {ResolveError::NotFound, specifier, {}, {}, {}}, specifier, asked, from, mode);
  return std::nullopt;
}

JSValue throw_lookup_error(JSContext* ctx, const ResolveFailure& failure, const std::string& specifier,
                           const ModuleRecord* from, ResolveMode mode) {
  return throw_not_found(ctx, failure, specifier, specifier, from, mode);
}

JSValue throw_gone(JSContext* ctx, const char* code, const ModuleRecord& m) {
  return throw_error(ctx, "Cannot find module '" + m.path + "'", code);
}

LookupError lookup_error(const ResolveFailure& failure, const LookupRequest& request,
                         const std::function<std::string(const std::string&)>& display) {
  const char* code = resolve_error_code(failure.error);
  const std::string& name = failure.name;
  switch (failure.error) {
    case ResolveError::NotFound: {
      // The lookup names what it missed: what it was asked, worded with who
      // asked, or a bare "imports" target, worded alone.
      if (name != request.asked) return {code, "Cannot find module '" + name + "'"};
      std::string specifier(request.specifier);
      if (request.mode == ResolveMode::Import)
        return {"ERR_MODULE_NOT_FOUND",
                "Cannot find module '" + specifier + "' imported from " + std::string(request.asker)};
      std::string message = "Cannot find module '" + specifier + "'\nRequire stack:";
      for (const std::string& path : request.require_stack) message += "\n- " + path;
      return {code, message};
    }
    case ResolveError::FileNotFound:
      return {code, "Cannot find module '" + display(failure.path) + "'"};
    case ResolveError::MainNotFound:
      return {code, "Cannot find module '" + display(failure.path) +
                        "'. Please verify that the package.json has a valid \"main\" entry"};
    case ResolveError::UnknownBuiltin:
      return {code, "No such built-in module: " + name};
    case ResolveError::InvalidPackageConfig:
      return {code, "Invalid package config " + display(failure.path) + ": " + failure.detail};
    case ResolveError::MixedExportsKeys:
      return {code, "Invalid package config " + display(failure.path) +
                        ". \"exports\" cannot contain some keys starting with '.' and some not. The exports object "
                        "must either be an object of package subpath keys or an object of main entry condition "
                        "name keys only."};
    case ResolveError::InvalidExportsTarget:
    case ResolveError::InvalidImportsTarget: {
      const char* map = failure.error == ResolveError::InvalidImportsTarget ? "imports" : "exports";
      return {code, "Invalid \"" + std::string(map) + "\" target \"" + failure.detail + "\" defined for '" +
                        failure.key + "' in the package config " + display(failure.path)};
    }
    case ResolveError::InvalidExportsSubpath:
    case ResolveError::InvalidImportsSubpath: {
      const char* map = failure.error == ResolveError::InvalidImportsSubpath ? "imports" : "exports";
      return {code,
              "Invalid module \"" + name + "\" request is not a valid subpath for the \"" + map +
                  "\" resolution of " + display(failure.path),
              true};
    }
    case ResolveError::InvalidImportsName:
      return {code, "Invalid module \"" + name + "\" is not a valid internal imports specifier name", true};
    case ResolveError::NoExportsMain:
      return {code, "No \"exports\" main defined in " + display(failure.path)};
    case ResolveError::SubpathNotExported:
      return {code, "Package subpath '" + name + "' is not defined by \"exports\" in " + display(failure.path)};
    case ResolveError::ImportNotDefined:
      return {code,
              "Package import specifier \"" + name + "\" is not defined" +
                  (failure.path.empty() ? std::string() : " in package " + display(failure.path)) +
                  " imported from " + std::string(request.asker),
              true};
  }
  return {code, "Cannot find module '" + name + "'"};
}

}  // namespace norv
