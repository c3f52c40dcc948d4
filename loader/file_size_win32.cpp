#include <io.h>

#include "file_bytes.h"

namespace norv {

// Asked before every read: the handle's length, where seeking to the end would
// also make the stream read the file's last block.
std::int64_t file_size(std::FILE* file) { return _filelengthi64(_fileno(file)); }

}  // namespace norv
