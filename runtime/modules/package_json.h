// What module lookup reads from a package.json: its name, "main", "type",
// "exports" and "imports", parsed once.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norv {

// A JSON value as far as "exports"/"imports" need one: strings, objects with
// their keys in source order, arrays and null; anything else is Other.
struct JsonValue {
  enum class Kind { Missing, Null, String, Object, Array, Other } kind = Kind::Missing;
  std::string string;
  std::vector<std::pair<std::string, JsonValue>> members;  // Object
  std::vector<JsonValue> items;                           // Array

  const JsonValue* member(std::string_view key) const;
};

struct PackageJson {
  std::string error;  // why the file is not valid JSON; empty when it is
  std::string name;
  std::string main;
  std::string type;  // "module", "commonjs" or ""
  JsonValue exports;
  JsonValue imports;
};

// Parses `text`; a file that is not JSON gives a PackageJson with `error` set.
PackageJson parse_package_json(std::string_view text);

}  // namespace norv
