// The layout of a packed executable, shared by the writer and the reader:
//
//   loader image | module sources | module index | trailer
//
// module index: count, then per module: offset, size, name length, name bytes.
// trailer (last ten bytes): index offset, version, magic "NV".
// The main module is always the first index entry. Module names begin with
// "/"; an entry whose name begins with another byte is never a module.
// Every number is a 32-bit little-endian value below 2^31, since the loader
// reads them back as signed 32-bit values.
#pragma once

#include <cstdint>

namespace norv {

inline constexpr char kMagic[2] = {'N', 'V'};
inline constexpr std::int32_t kFormatVersion = 1;
inline constexpr std::int64_t kTrailerSize = 10;
// Loader image plus sources must stay below this, or offsets read back negative.
inline constexpr std::int64_t kMaxPackedOffset = std::int64_t{1} << 31;
// The last index entry of a pack made with module files or assets: the names
// of all packed files as they lie in the app's folder ("/lib/util.js",
// "/assets/logo.png"), each ended by a zero byte, so that `fs` can list the
// packed folders. A plain pack has no such entry.
inline constexpr char kFileListName[] = ":files";

}  // namespace norv
