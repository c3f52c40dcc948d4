/*
 * Writes four bytes lowest first; reads four back into a zeroed buffer, so bytes a short read
 * cannot deliver decode as zero.
 */
#include "little_endian.h"

namespace norv {

void write_le32(std::ostream& out, std::uint32_t value) {
  const char bytes[4] = {
      static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
      static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
  out.write(bytes, sizeof bytes);
}

std::int32_t read_le32(std::istream& in) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  return decode_le32(bytes);
}

}  // namespace norv
