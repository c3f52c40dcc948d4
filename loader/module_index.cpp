#include "module_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "archive_end.h"
#include "failure.h"
#include "file_bytes.h"
#include "little_endian.h"
#include "packed_layout.h"

namespace norv {

namespace {

// Everything from the index offset to the end of the archive, read in one go,
// and a position in it. Reading from it behaves like reading the stream:
// bytes past the end read as zero, and a read that comes up short leaves the
// position at the end, so every later read fails too.
struct IndexBytes {
  std::string bytes;
  std::size_t position = 0;
  bool failed = false;
};

std::int32_t next_le32(IndexBytes& in) {
  unsigned char number[4] = {0, 0, 0, 0};
  const std::size_t available = std::min<std::size_t>(4, in.bytes.size() - in.position);
  std::memcpy(number, in.bytes.data() + in.position, available);
  in.position += available;
  if (available < 4) in.failed = true;
  return decode_le32(number);
}

std::int32_t le32_at(const std::string& bytes, std::size_t at) {
  unsigned char number[4] = {0, 0, 0, 0};
  if (bytes.size() >= at + 4) std::memcpy(number, bytes.data() + at, 4);
  return decode_le32(number);
}

}  // namespace

ArchiveIndex read_module_index(std::FILE* in) {
  const ReadAt read_at = [in](std::int64_t offset, std::size_t count) {
    return read_bytes_at(in, offset, count);
  };
  const std::int64_t end = archive_end(read_at, file_size(in));

  const std::string magic = end >= 2 ? read_at(end - 2, 2) : std::string();
  if (magic.size() != 2 || magic[0] != kMagic[0] || magic[1] != kMagic[1]) {
    std::fputs("Could not find index.\n", stdout);
    throw Failure("Could not find index");
  }

  // Shorter than a trailer: the numbers read as zero.
  const std::string trailer =
      end >= kTrailerSize ? read_at(end - kTrailerSize, kTrailerSize - 2) : std::string();
  ArchiveIndex index;
  index.index_offset = le32_at(trailer, 0);
  const std::int32_t version = le32_at(trailer, 4);
  if (version != kFormatVersion) throw Failure("Unsupported version");

  // An offset outside the archive reads nothing: every number then reads as 0.
  IndexBytes bytes;
  if (index.index_offset >= 0 && index.index_offset < end) {
    bytes.bytes = read_at(index.index_offset, static_cast<std::size_t>(end - index.index_offset));
  }

  // Reads are not checked one by one: a read past the end leaves zeros, and
  // the entries read that way still go into the table.
  const std::int32_t count = next_le32(bytes);
  // Each entry takes at least twelve bytes: a damaged count cannot make the
  // table reserve more than the index could hold.
  index.table.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                            bytes.bytes.size() / 12 + 1));
  for (std::int32_t i = 0; i < count; ++i) {
    // Once a read has failed, every later entry reads as the same empty entry
    // (offset 0, size 0, no name): take it once and stop.
    const bool failed_before = bytes.failed;

    ModuleLocation location;
    location.offset = next_le32(bytes);
    location.size = next_le32(bytes);
    const std::int32_t name_length = next_le32(bytes);

    // A length beyond the end of the file can only come from a damaged index;
    // refuse it rather than allocate that much.
    const std::int64_t bytes_left =
        bytes.failed ? 0 : static_cast<std::int64_t>(bytes.bytes.size() - bytes.position);
    if (name_length > bytes_left) throw Failure("Damaged index");
    if (name_length < 0) {
      // No string has a negative length: std::string refuses to make one with
      // its own length error, which is what the loader reports.
      (void)std::string(static_cast<std::string::size_type>(name_length), '\0');
    }
    const std::string_view name = std::string_view(bytes.bytes).substr(bytes.position,
                                                                      static_cast<std::size_t>(name_length));
    bytes.position += name.size();

    if (i == 0) index.run_name = std::string(name).substr(1);
    // In index order: of entries with the same name, the first one wins.
    index.table.emplace(name, location);

    if (failed_before) break;
  }
  // Where reading the file entry by entry would have stopped.
  seek_to(in, index.index_offset + static_cast<std::int64_t>(bytes.position));
  return index;
}

}  // namespace norv
