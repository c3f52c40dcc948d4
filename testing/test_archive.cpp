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

}  // namespace norv::testing
