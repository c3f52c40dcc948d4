// Inflating the embedded built-in texts (embedded_js.h).
#include <zlib.h>

#include "builtins/embedded_js.h"
#include "failure.h"

namespace norv {

void append_embedded_text(const EmbeddedScript& script, std::string& out) {
  size_t start = out.size();
  out.resize(start + script.size);
  z_stream z{};
  // 16 + 15: a gzip member with a window of up to 32 KiB.
  if (inflateInit2(&z, 16 + 15) != Z_OK) throw Failure("cannot inflate the built-in texts");
  z.next_in = const_cast<Bytef*>(script.packed);
  z.avail_in = static_cast<uInt>(script.packed_size);
  z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  z.avail_out = static_cast<uInt>(script.size);
  int status = inflate(&z, Z_FINISH);
  bool whole = status == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  if (!whole) throw Failure(std::string("the built-in text of ") + script.name + " is damaged");
}

}  // namespace norv
