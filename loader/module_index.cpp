#include "module_index.h"

#include <iostream>
#include <stdexcept>

#include "little_endian.h"
#include "packed_layout.h"

namespace norv {

namespace {

constexpr std::int64_t kEntryHeaderSize = 12;

bool has_magic(std::istream& in) {
  char magic[2] = {0, 0};
  in.seekg(-2, std::ios::end);
  in.read(magic, sizeof magic);
  return magic[0] == kMagic[0] && magic[1] == kMagic[1];
}

}  // namespace

ArchiveIndex read_module_index(std::istream& in) {
  in.seekg(0, std::ios::end);
  const std::int64_t file_size = in.tellg();

  if (!has_magic(in)) {
    std::cout << "Could not find index.\n";
    throw std::runtime_error("Could not find index");
  }

  in.seekg(-kTrailerSize, std::ios::end);
  ArchiveIndex index;
  index.index_offset = read_le32(in);
  const std::int32_t version = read_le32(in);
  if (version != kFormatVersion) throw std::runtime_error("Unsupported version");

  // Reads are not checked one by one: a read past the end leaves zeros, and
  // the entries read that way still go into the table.
  in.seekg(index.index_offset, std::ios::beg);
  std::int64_t position = index.index_offset + 4;
  const std::int32_t count = read_le32(in);
  for (std::int32_t i = 0; i < count; ++i) {
    // Once a read has failed, every later entry reads as the same empty entry
    // (offset 0, size 0, no name): take it once and stop.
    const bool failed_before = in.fail();

    ModuleLocation location;
    location.offset = read_le32(in);
    location.size = read_le32(in);
    const std::int32_t name_length = read_le32(in);
    position += kEntryHeaderSize;

    // A length beyond the end of the file can only come from a damaged index;
    // refuse it rather than allocate that much. (A negative length is left to
    // std::string, which refuses it with its own length error.)
    const std::int64_t bytes_left = in.fail() ? 0 : file_size - position;
    if (name_length > 0 && name_length > bytes_left) throw std::runtime_error("Damaged index");

    std::string name(static_cast<std::string::size_type>(name_length), '\0');
    in.read(name.data(), name_length);
    position += name_length;

    index.table.emplace(name, location);
    if (i == 0) index.run_name = name.substr(1);

    if (failed_before) break;
  }
  return index;
}

}  // namespace norv
