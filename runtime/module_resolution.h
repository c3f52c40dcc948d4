// How a specifier inside a module becomes the module names to try, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norv {

// The folder part of a module name: "/lib" for "/lib/util", "/" for "/app".
std::string module_folder(std::string_view module_name);

// The module names to try, in order, for `specifier` required from the module
// `from` ("/lib/util"). Relative ("./x", "../x") and rooted ("/x") specifiers
// give the name then name + "/index"; a bare one ("x", "x/y") gives the same
// pair inside every "node_modules" folder from the requiring module's folder up
// to the root. A trailing ".js" is dropped. Empty when a specifier leaves the
// root or is empty: such a module cannot be found.
std::vector<std::string> resolution_candidates(std::string_view specifier, std::string_view from);

}  // namespace norv
