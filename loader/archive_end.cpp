#include "archive_end.h"

#include <algorithm>

#include "little_endian.h"

namespace norv {

namespace {

// Positions in the PE format. The DOS header holds the offset of the "PE\0\0"
// signature; the file header follows it, then the optional header, whose data
// directories come after 96 (PE32) or 112 (PE32+) bytes of fields.
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kPeHeaderOffsetField = 0x3C;
constexpr std::size_t kOptionalHeaderSizeField = 4 + 16;
constexpr std::size_t kOptionalHeader = 4 + 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kSecurityDirectory = 4;
constexpr std::size_t kDirectorySize = 8;
// Authenticode aligns the table to 8 bytes.
constexpr std::int64_t kMaxPadding = 7;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(decode_le32(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
}

std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

std::optional<CertificateTable> trailing_certificate_table(const ReadAt& read_at,
                                                           std::int64_t file_size) {
  const std::string dos = read_at(0, kDosHeaderSize);
  if (dos.size() < kDosHeaderSize || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;

  // Enough for the larger PE32+ header up to the end of the security directory.
  constexpr std::size_t kLongestHeader =
      kOptionalHeader + 112 + (kSecurityDirectory + 1) * kDirectorySize;
  const std::string pe = read_at(u32_at(dos, kPeHeaderOffsetField), kLongestHeader);
  if (pe.size() < kOptionalHeader + 2 || pe.compare(0, 4, std::string("PE\0\0", 4)) != 0) {
    return std::nullopt;
  }

  std::size_t count_field = 0;
  std::size_t directories = 0;
  switch (u16_at(pe, kOptionalHeader)) {
    case kPe32Magic: count_field = 92; directories = 96; break;
    case kPe32PlusMagic: count_field = 108; directories = 112; break;
    default: return std::nullopt;
  }
  const std::size_t security = directories + kSecurityDirectory * kDirectorySize;
  if (u16_at(pe, kOptionalHeaderSizeField) < security + kDirectorySize ||
      pe.size() < kOptionalHeader + security + kDirectorySize ||
      u32_at(pe, kOptionalHeader + count_field) <= kSecurityDirectory) {
    return std::nullopt;
  }

  // The security directory's "address" is a file offset, not a memory one.
  const CertificateTable table{u32_at(pe, kOptionalHeader + security),
                               u32_at(pe, kOptionalHeader + security + 4)};
  if (table.offset == 0 || table.size == 0 || table.offset + table.size != file_size) {
    return std::nullopt;
  }
  return table;
}

std::int64_t archive_end(const ReadAt& read_at, std::int64_t file_size) {
  const std::optional<CertificateTable> table = trailing_certificate_table(read_at, file_size);
  if (!table) return file_size;

  // The trailer ends in 'V', so the padding is exactly the zeros before the table.
  const std::int64_t window = std::min(table->offset, kMaxPadding);
  const std::string before = read_at(table->offset - window, static_cast<std::size_t>(window));
  std::int64_t end = table->offset;
  for (std::size_t i = before.size(); i > 0 && before[i - 1] == '\0'; --i) --end;
  return end;
}

}  // namespace norv
