/*
 * Passes the runtime's UTF-8 text to the stream as raw bytes, unconverted.
 */
#include "console_output.h"

namespace norv {

void write_output(std::FILE* stream, const char* bytes, std::size_t size) {
  std::fwrite(bytes, 1, size, stream);
}

}  // namespace norv
