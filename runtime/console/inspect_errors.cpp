// Errors as Node shows them: the stack under "Name: message", a subclass's own name,
// the cause and an AggregateError's errors, own name/message/stack not repeated.
#include <string>

#include "console/inspector.h"

namespace norv::inspect_detail {
namespace {

std::string error_to_string(const std::string& name, const std::string& message) {
  if (name.empty()) return message;
  if (message.empty()) return name;
  return name + ": " + message;
}

std::string optional_text(JSContext* ctx, JSValueConst obj, const char* property, const char* fallback) {
  Value v = take(ctx, JS_GetPropertyStr(ctx, obj, property));
  if (JS_IsUndefined(v.v)) return fallback;
  return to_text(ctx, v.v);
}

// The engine's stack holds only the frames; Node shows "Name: message" above them.
std::string error_base(Inspector& in, Subject& s) {
  JSContext* ctx = in.ctx;
  JSValueConst err = s.obj;
  std::vector<Key>& keys = s.keys;
  std::string name = optional_text(ctx, err, "name", "Error");
  std::string message = optional_text(ctx, err, "message", "");
  std::string header = error_to_string(name, message);
  Value stack_value = take(ctx, JS_GetPropertyStr(ctx, err, "stack"));
  std::string stack;
  if (JS_IsString(stack_value.v)) stack = to_text(ctx, stack_value.v);
  while (!stack.empty() && (stack.back() == '\n' || stack.back() == ' ')) stack.pop_back();
  std::string text;
  size_t first = stack.find_first_not_of(" \t");
  if (stack.empty()) {
    text = header;
  } else if (first != std::string::npos && std::string_view(stack).substr(first).starts_with("at ")) {
    text = header + "\n" + stack;
  } else {
    text = stack;
  }

  // Own enumerable name/message/stack already visible in the text are not repeated.
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [&](const Key& key) {
                              std::string k = atom_text(ctx, key.atom);
                              if (k != "name" && k != "message" && k != "stack") return false;
                              Value v = take(ctx, JS_GetProperty(ctx, err, key.atom));
                              return JS_IsString(v.v) && text.find(to_text(ctx, v.v)) != std::string::npos;
                            }),
             keys.end());

  // A subclass shows its own name when the text only names a built-in error.
  if (s.constructor && name.ends_with("Error") && text.starts_with(name) &&
      (text.size() == name.size() || text[name.size()] == ':' || text[name.size()] == '\n')) {
    std::string prefix = get_prefix(s.constructor, s.tag, "Error");
    prefix.pop_back();
    if (name != prefix) {
      if (prefix.find(name) != std::string::npos) {
        text = prefix + text.substr(name.size());
      } else {
        text = prefix + " [" + name + "]" + text.substr(name.size());
      }
    }
  }

  if (text.find("\n    at") == std::string::npos) text = "[" + text + "]";
  if (in.indentation != 0) {
    std::string indented;
    std::string pad = "\n" + repeat_spaces(in.indentation);
    for (char c : text) {
      if (c == '\n') {
        indented += pad;
      } else {
        indented += c;
      }
    }
    text = indented;
  }
  return text;
}

}  // namespace

std::optional<std::string> error_shape(Inspector& in, Subject& s, Shape& shape) {
  JSContext* ctx = in.ctx;
  // The cause and an AggregateError's errors are shown although not enumerable.
  for (const char* name : {"cause", "errors"}) {
    if (in.options.show_hidden) break;
    Atom hidden(ctx, name);
    Descriptor d = own_property(ctx, s.obj, hidden.atom);
    if (!d.exists || (d.flags & JS_PROP_ENUMERABLE)) continue;
    for (uint32_t i = 0; i < s.own.len; ++i) {
      if (s.own.tab[i].atom == hidden.atom) s.keys.push_back({s.own.tab[i].atom, false});
    }
  }
  return base_shape(error_base(in, s), s, shape);
}

}  // namespace norv::inspect_detail
