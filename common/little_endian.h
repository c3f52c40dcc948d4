// Raw little-endian 32-bit numbers on binary streams, independent of the
// host's byte order.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace norv {

void write_le32(std::ostream& out, std::uint32_t value);

// Reads four bytes as a signed value. Bytes that the stream cannot deliver
// read as zero, so a read past the end yields 0 (or a partial value); the
// stream's state tells the caller whether the read succeeded.
std::int32_t read_le32(std::istream& in);

// The signed value of four bytes, least significant first. Inline: the loader
// needs only this, and none of the stream functions' library code.
inline std::int32_t decode_le32(const unsigned char bytes[4]) {
  const std::uint32_t value = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                              (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return static_cast<std::int32_t>(value);
}

}  // namespace norv
