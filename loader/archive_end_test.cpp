/*
 * Tests archive_end on files held in strings, built by make_archive and sign. Unsigned files,
 * files that are not PE, and tables that do not end the file all end at the file's size. A table
 * at the very end is cut off, with up to seven zero bytes of padding before it. Damaged headers
 * and directory entries count as no table. end_of wraps a string as the ReadAt that archive_end
 * takes, so each case only builds bytes and compares offsets.
 */
#include "archive_end.h"

#include <string>

#include <gtest/gtest.h>

#include "test_archive.h"

namespace norv {
namespace {

using testing::make_archive;
using testing::make_pe_headers;
using testing::put_le32;
using testing::security_directory_at;
using testing::sign;

std::int64_t end_of(const std::string& file) {
  // Follows the ReadAt contract: an offset outside the file gives nothing, and one near the end
  // gives fewer bytes. Offset == size is allowed and gives an empty string, since substr throws
  // only past the size.
  const ReadAt read_at = [&file](std::int64_t offset, std::size_t count) {
    if (offset < 0 || offset > static_cast<std::int64_t>(file.size())) return std::string();
    return file.substr(static_cast<std::size_t>(offset), count);
  };
  return archive_end(read_at, static_cast<std::int64_t>(file.size()));
}

std::int64_t size_of(const std::string& file) { return static_cast<std::int64_t>(file.size()); }

TEST(ArchiveEnd, WithoutACertificateTableTheArchiveEndsWithTheFile) {
  const std::string pe = make_archive(make_pe_headers(), {{"/app", "x"}});
  // Empty and two-byte files, an MZ file with no PE headers, an ELF file, and unsigned PE32 and
  // PE32+ packs.
  const std::string cases[] = {
      "",
      "NV",
      make_archive("MZ-not-really", {{"/app", "x"}}),
      make_archive("\x7f" "ELF", {{"/app", "x"}}),
      pe,
      make_archive(make_pe_headers(true), {{"/app", "x"}}),
  };
  for (const std::string& file : cases) EXPECT_EQ(end_of(file), size_of(file)) << file;
}

TEST(ArchiveEnd, ATableAtTheEndIsSkippedWithItsPadding) {
  // Module sizes that leave every amount of padding from 0 to 7 bytes.
  for (const bool pe32_plus : {false, true}) {
    // Zero to seven module bytes move the packed size through every remainder mod 8. The padding
    // is (8 - size % 8) % 8: a size of 1003 leaves 5 zero bytes.
    for (std::size_t extra = 0; extra < 8; ++extra) {
      const std::string packed =
          make_archive(make_pe_headers(pe32_plus), {{"/app", std::string(extra, 'x')}});
      for (const std::size_t table_size : {8u, 24u, 4096u}) {
        const std::string signed_file = sign(packed, table_size);
        // The end is the packed size, before the padding and the table, for small and large tables
        // alike.
        EXPECT_EQ(end_of(signed_file), size_of(packed))
            << "pe32+ " << pe32_plus << ", padding " << (8 - packed.size() % 8) % 8;
      }
    }
  }
}

TEST(ArchiveEnd, ATableElsewhereIsNotTheSignatureOfThisFile) {
  // A loader signed before packing: its table sits between the image and the
  // sources; the trailer is still the file's end.
  const std::string signed_loader = sign(make_pe_headers());
  const std::string packed = make_archive(signed_loader, {{"/app", "x"}});
  // This table ends before the sources, not at the file's end, so it is no table for this file.
  EXPECT_EQ(end_of(packed), size_of(packed));

  // The same packed file signed again: only the table at the end counts.
  const std::string resigned = sign(packed);
  EXPECT_EQ(end_of(resigned), size_of(packed));
}

TEST(ArchiveEnd, DamagedDirectoryEntriesAreNoTable) {
  const std::string packed = make_archive(make_pe_headers(), {{"/app", "x"}});
  const std::string signed_file = sign(packed, 16);
  const std::size_t directory = security_directory_at(false);
  // Offset of the 16-byte table, which ends exactly at the file's end.
  const std::int64_t table = size_of(signed_file) - 16;

  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint32_t size;
  };
  // In every case offset plus size, summed as 64-bit values, differs from the file size, or one of
  // them is zero, so no table is found.
  const Case cases[] = {
      {"past the end", static_cast<std::uint32_t>(table), 17},
      {"starting past the end", static_cast<std::uint32_t>(size_of(signed_file) + 8), 16},
      {"wrapping around", 0xFFFFFFF8u, 0x10u + static_cast<std::uint32_t>(size_of(signed_file))},
      {"short of the end", static_cast<std::uint32_t>(table), 15},
      {"offset zero", 0, static_cast<std::uint32_t>(size_of(signed_file))},
      {"size zero", static_cast<std::uint32_t>(size_of(signed_file)), 0},
  };
  for (const Case& c : cases) {
    std::string file = signed_file;
    put_le32(file, directory, c.offset);
    put_le32(file, directory + 4, c.size);
    // Each damaged entry falls back to the whole file.
    EXPECT_EQ(end_of(file), size_of(file)) << c.what;
  }
}

TEST(ArchiveEnd, DamagedHeadersAreNoTable) {
  const std::string signed_file = sign(make_archive(make_pe_headers(), {{"/app", "x"}}));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Each case overwrites one field. For PE32 the security entry ends at 96 + 5 * 8 = 136 bytes, so
  // an optional header size of 128 is too short. A count of 4 directories does not reach index 4.
  const Case cases[] = {
      {"PE header past the end", 0x3C, 0x7FFFFFF0u},
      {"PE header cut by the end", 0x3C, static_cast<std::uint32_t>(signed_file.size() - 30)},
      {"no PE signature", 0x80, 0x00004551},
      {"unknown optional header", 0x80 + 24, 0x107},
      {"optional header too short for the directory", 0x80 + 20, 96 + 4 * 8},
      {"four directories only", 0x80 + 24 + 92, 4},
  };
  for (const Case& c : cases) {
    std::string file = signed_file;
    put_le32(file, c.at, c.value);
    EXPECT_EQ(end_of(file), size_of(file)) << c.what;
  }
  // A file too short for a DOS header.
  EXPECT_EQ(end_of("MZ"), 2);
}

TEST(ArchiveEnd, OnlyZerosBeforeTheTableArePadding) {
  // A signed file that is not a packed executable: the end found is not a
  // trailer, and the index reader then finds no "NV" there.
  const std::string signed_headers = sign(make_pe_headers() + std::string(16, '\0'));
  const std::int64_t table = size_of(signed_headers) - 24;
  // Sixteen zeros lie before the 24-byte table, but only seven are taken as padding.
  EXPECT_EQ(end_of(signed_headers), table - 7);

  std::string ends_in_one = make_pe_headers() + std::string(7, '\0') + "\x01";
  const std::string signed_one = sign(ends_in_one);
  // The byte right before the table is 0x01, so the scan stops at once and the end is the unsigned
  // size.
  EXPECT_EQ(end_of(signed_one), size_of(ends_in_one));
}

}  // namespace
}  // namespace norv
