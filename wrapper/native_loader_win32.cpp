/*
 * Recognises a PE loader for this word size: the MZ header's 32-bit offset at 0x3c leads to the PE
 * signature, and the machine field after it must match this build.
 */
#include <cstdint>

#include "native_loader.h"

namespace norv {
namespace {

std::uint32_t le16(const std::string& b, std::size_t at) {
  if (b.size() < at + 2) return 0;
  return std::uint32_t{static_cast<unsigned char>(b[at])} |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 8);
}

}  // namespace

// A PE image for this machine: i386 or x86-64.
bool is_native_loader(const std::string& loader) {
  const std::string head = file_head(loader);
  if (head.size() < 0x40 || head.compare(0, 2, "MZ") != 0) return false;
  // A head of at least 0x40 bytes always holds both halves, so the two le16 reads never return
  // their out-of-range 0 here.
  const std::uint32_t pe = le16(head, 0x3c) | (le16(head, 0x3e) << 16);
  // Six bytes past the offset cover the four-byte signature plus the two-byte machine field read
  // below.
  if (head.size() < std::size_t{pe} + 6 || head.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    return false;
  return le16(head, pe + 4) == (sizeof(void*) == 8 ? 0x8664u : 0x14cu);
}

}  // namespace norv
