/*
 * Builds test inputs byte by byte: archives that append module sources, an index and a trailer to
 * a loader image, and minimal PE headers that sign() extends with a certificate table. put_le32
 * overwrites exactly four bytes, the length le32 produces. sign reads back the magic
 * make_pe_headers wrote, so it expects a file that starts with those headers.
 */
#include "test_archive.h"

#include <sstream>

#include "little_endian.h"

namespace norv::testing {

std::string le32(std::uint32_t value) {
  std::ostringstream out;
  write_le32(out, value);
  return out.str();
}

void put_le32(std::string& bytes, std::size_t position, std::uint32_t value) {
  bytes.replace(position, 4, le32(value));
}

std::string make_archive(const std::string& loader_image, const std::vector<TestModule>& modules,
                         std::int32_t version) {
  std::string bytes = loader_image;
  std::string index = le32(static_cast<std::uint32_t>(modules.size()));
  for (const TestModule& module : modules) {
    // Offsets count from the start of the whole output, loader included: a 100-byte loader and a
    // 10-byte module "a" give the entry 100, 10, 1, "a" and an index offset of 110.
    index += le32(static_cast<std::uint32_t>(bytes.size()));
    index += le32(static_cast<std::uint32_t>(module.source.size()));
    index += le32(static_cast<std::uint32_t>(module.name.size()));
    index += module.name;
    bytes += module.source;
  }
  const auto index_offset = static_cast<std::uint32_t>(bytes.size());
  bytes += index;
  bytes += le32(index_offset);
  bytes += le32(static_cast<std::uint32_t>(version));
  bytes += "NV";
  return bytes;
}

namespace {
constexpr std::size_t kPeAt = 0x80;
constexpr std::size_t kOptionalHeaderAt = kPeAt + 24;
}  // namespace

std::size_t security_directory_at(bool pe32_plus) {
  // Skips the four eight-byte data directories before the security one: PE32 gives 152 + 96 + 32 =
  // 280, PE32+ gives 296.
  return kOptionalHeaderAt + (pe32_plus ? 112 : 96) + 4 * 8;
}

std::string make_pe_headers(bool pe32_plus) {
  std::string bytes(kOptionalHeaderAt, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put_le32(bytes, 0x3C, kPeAt);
  bytes.replace(kPeAt, 4, std::string("PE\0\0", 4));
  const std::size_t optional_size = (pe32_plus ? 112 : 96) + 16 * 8;
  // Machine, then the optional header's size at offset 16 of the file header.
  put_le32(bytes, kPeAt + 4, pe32_plus ? 0x8664 : 0x14C);
  put_le32(bytes, kPeAt + 4 + 16, static_cast<std::uint32_t>(optional_size));
  std::string optional(optional_size, '\0');
  put_le32(optional, 0, pe32_plus ? 0x20B : 0x10B);
  // The count of data directories, 16, matching the 16 * 8 bytes reserved in optional_size.
  put_le32(optional, pe32_plus ? 108 : 92, 16);
  return bytes + optional;
}

std::string sign(std::string file, std::size_t table_size) {
  // The magic 0x20B written little-endian by make_pe_headers reads as the bytes 0x0B, 0x02.
  const bool pe32_plus = file[kOptionalHeaderAt] == 0x0B && file[kOptionalHeaderAt + 1] == 0x02;
  // For example, 377 bytes gain 7 zeros to reach 384; a multiple of 8 gains none.
  file.append((8 - file.size() % 8) % 8, '\0');
  const std::size_t directory = security_directory_at(pe32_plus);
  put_le32(file, directory, static_cast<std::uint32_t>(file.size()));
  put_le32(file, directory + 4, static_cast<std::uint32_t>(table_size));
  // WIN_CERTIFICATE: length, revision 2.0, type PKCS#7, then the signature.
  std::string table = le32(static_cast<std::uint32_t>(table_size)) + le32(0x00020200);
  // Fills the table after its eight header bytes up to table_size.
  table.resize(table_size, '\x30');
  return file + table;
}

}  // namespace norv::testing
