/*
 * Turns a specifier and the module asking for it into a module record or a built-in name, and
 * words Node's errors when that fails. look_up tries built-ins first, refreshes the extra
 * extensions, maps absolute paths and file: URLs to module names, and passes the rest to
 * resolve_specifier. Failures go through throw_not_found, which gathers the require stack and lets
 * lookup_error choose the code, the message and the error type.
 */
#include "modules/module_lookup.h"

#include <cctype>
#include <cstring>

#include "builtins/builtins.h"
#include "engine/js_value.h"
#include "host/host_system.h"
#include "modules/module_records.h"

namespace norv {
namespace {

JSValue throw_not_found(JSContext* ctx, const ResolveFailure& failure, const std::string& specifier,
                        const std::string& asked, const ModuleRecord* from, ResolveMode mode) {
  ModulesState& s = modules_of(ctx);
  // The asker is the requesting module's path, or the app folder when no module asks.
  LookupRequest request{specifier, asked, mode, from ? from->path : s.source.app_folder, {}};
  // The stack runs from the requesting module up through each module that required it.
  for (const ModuleRecord* m = from; m; m = m->parent) request.require_stack.push_back(m->path);
  LookupError error = lookup_error(failure, request, [&s](const std::string& name) {
    return module_script_path(s.source, name);
  });
  return throw_error(ctx, error.message, error.code, error.type_error ? ErrorKind::TypeError : ErrorKind::Error);
}

// The extensions scripts gave handlers for in Module._extensions, besides the
// two every lookup tries, in the order they were added.
std::vector<std::string> handled_extensions(JSContext* ctx, JSValueConst extensions) {
  std::vector<std::string> out;
  JSPropertyEnum* properties = nullptr;
  uint32_t count = 0;
  // A failed enumeration leaves the engine's exception pending and unwinds with ScriptException.
  if (JS_GetOwnPropertyNames(ctx, &properties, &count, extensions, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
    throw ScriptException();
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = JS_AtomToCString(ctx, properties[i].atom);
    // Each atom is freed whether or not its name converted.
    if (name && std::strcmp(name, ".js") != 0 && std::strcmp(name, ".json") != 0) out.emplace_back(name);
    JS_FreeCString(ctx, name);
    JS_FreeAtom(ctx, properties[i].atom);
  }
  js_free(ctx, properties);
  return out;
}

// The path a "file:" URL names, for import(): "file:///app/x%20y.mjs" is
// "/app/x y.mjs" ("C:/app/x.mjs" on Windows); nullopt when it names a host.
std::optional<std::string> file_url_path(std::string_view url) {
  // look_up calls this only for specifiers starting with "file:", so the first five bytes are the
  // scheme.
  url.remove_prefix(5);
  if (!url.starts_with("//")) return std::nullopt;
  url.remove_prefix(2);
  if (url.starts_with("localhost/")) url.remove_prefix(9);
  if (!url.starts_with('/')) return std::nullopt;
  size_t end = url.find_first_of("?#");
  url = url.substr(0, end);
  // With backslash separators, "/C:/app/x.mjs" loses its leading slash and becomes "C:/app/x.mjs".
  if (backslash_separates() && url.size() >= 3 && url[2] == ':') url.remove_prefix(1);
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); };
    // Only a "%" followed by two hex digits is decoded: "%20" becomes a space, while a lone "%" or
    // "%zz" stays as written.
    if (url[i] == '%' && i + 2 < url.size() && hex(url[i + 1]) && hex(url[i + 2])) {
      path += static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

}  // namespace

std::optional<Target> look_up(JSContext* ctx, const std::string& specifier, const ModuleRecord* from,
                              ResolveMode mode, const std::vector<std::string>& lookup_folders) {
  ModulesState& s = modules_of(ctx);
  // Built-ins come before any file; "node:" with an unknown name fails as Node fails.
  // No built-in's name starts like a path, the most common specifier.
  const bool path_like = specifier.starts_with('.') || specifier.starts_with('/');
  // A name that reads as a built-in but is not one goes to require_script_builtin, whose value is
  // freed, and the lookup yields nothing.
  if (std::optional<std::string> builtin = path_like ? std::nullopt : builtin_of_specifier(specifier)) {
    if (is_builtin(*builtin)) return Target{nullptr, *builtin};
    JS_FreeValue(ctx, require_script_builtin(ctx, *builtin));
    return std::nullopt;
  }
  // The extensions are reread on every lookup, so handlers added to Module._extensions count at
  // once.
  if (JS_IsObject(s.extensions)) s.files.more_extensions = handled_extensions(ctx, s.extensions);
  std::string asked = specifier;
  std::optional<std::string> url_path;
  // Only import() reads file: URLs; require passes such a specifier on as written.
  if (mode == ResolveMode::Import && specifier.starts_with("file:")) url_path = file_url_path(specifier);
  bool outside = false;
  if (url_path || is_absolute_path(specifier)) {
    // An absolute path becomes the module name within the app; a path outside it is reported as
    // not found.
    std::optional<std::string> name = module_name_of_path(s.source, url_path ? *url_path : specifier);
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
    // A resolved path without a record falls through to the not-found error below.
    if (ModuleRecord* m = find_module(s, found.path)) return Target{m, {}};
  }
  // Outside the app's folder, or gone since the lookup saw it.
  throw_not_found(ctx, {ResolveError::NotFound, specifier, {}, {}, {}}, specifier, asked, from, mode);
  return std::nullopt;
}

JSValue throw_lookup_error(JSContext* ctx, const ResolveFailure& failure, const std::string& specifier,
                           const ModuleRecord* from, ResolveMode mode) {
  // The asked name is the specifier itself, so a NotFound naming it gets the importer or the
  // require stack in its message.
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
      // An import failure uses ERR_MODULE_NOT_FOUND and names the importer instead of a stack.
      if (request.mode == ResolveMode::Import)
        return {"ERR_MODULE_NOT_FOUND",
                "Cannot find module '" + specifier + "' imported from " + std::string(request.asker)};
      // Example: require('./x') from /app/a.js, itself required by /app/main.js, gives "Cannot
      // find module './x'", "Require stack:", "- /app/a.js" and "- /app/main.js" on separate
      // lines.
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
      // Setting the third field to true makes throw_not_found throw a TypeError.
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
  // An error the switch does not list gets the plain not-found wording.
  return {code, "Cannot find module '" + name + "'"};
}

}  // namespace norv
