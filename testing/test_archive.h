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

}  // namespace norv::testing
