#pragma once

#include <string>

namespace norv {

// Case-sensitive, byte-wise suffix test: "app.JS" does not end with ".js",
// and ".js" itself does.
bool ends_with(const std::string& text, const std::string& suffix);

}  // namespace norv
