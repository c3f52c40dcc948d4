// The runtime's message after a failed run, fetched as the interface asks:
// its size first, then the text into a buffer of exactly that size.
#pragma once

#include <cstring>
#include <string>

#include "norv_runtime.h"

namespace norv {

inline std::string runtime_error_message(RuntimeHandle runtime) {
  const uint32_t size = norv_get_error_msg(runtime, nullptr, 0);
  std::string message(size, '\0');
  if (size > 0) norv_get_error_msg(runtime, message.data(), size);
  message.resize(std::strlen(message.c_str()));
  return message;
}

}  // namespace norv
