// Test support: packed executables built in memory, byte by byte, and
// edits of their numbers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace norv::testing {

struct TestModule {
  std::string name;
  std::string source;
};

// loader image | sources | count, entries | index offset, version, "NV"
std::string make_archive(const std::string& loader_image, const std::vector<TestModule>& modules,
                         std::int32_t version = 1);

// Overwrites the four bytes at `position` with `value`, little-endian.
void put_le32(std::string& bytes, std::size_t position, std::uint32_t value);

std::string le32(std::uint32_t value);

// The headers of a PE image, as small as they come: a DOS header pointing at
// "PE\0\0", a file header and an optional header (PE32, or PE32+ for 64-bit
// programs) with sixteen empty data directories and no sections.
std::string make_pe_headers(bool pe32_plus = false);

// Where the security directory's two numbers (file offset and size of the
// certificate table) sit in headers made by make_pe_headers.
std::size_t security_directory_at(bool pe32_plus);

// What signing does to a file that starts with make_pe_headers: zeros up to a
// multiple of 8 bytes, then a certificate table of `table_size` bytes, named
// by the security directory.
std::string sign(std::string file, std::size_t table_size = 24);

}  // namespace norv::testing
