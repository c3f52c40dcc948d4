// Times read_module_index on packed executables whose index holds N entries,
// read from a file as the loader does. Usage: index_bench FOLDER [N...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "little_endian.h"
#include "module_index.h"

namespace {

// A packed executable of `count` one-byte modules named like a deep app tree.
void write_archive(const std::filesystem::path& path, int count) {
  // Each call rewrites the file: the stream truncates any earlier one at this path.
  std::ofstream out(path, std::ios::binary);
  // 64 KB of filler ahead of the sources, so the first module's offset is 65536.
  const std::string loader(64 * 1024, 'L');
  out << loader;
  for (int i = 0; i < count; ++i) out << 'x';
  // The index follows the filler and the count one-byte sources: for count 1000 it starts at 65536
  // + 1000 = 66536.
  const auto index_offset = static_cast<std::uint32_t>(loader.size()) + count;
  norv::write_le32(out, static_cast<std::uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    // Names cycle through 100 group folders: i = 1234 gives /lib/group34/module_1234.
    const std::string name = "/lib/group" + std::to_string(i % 100) + "/module_" + std::to_string(i);
    norv::write_le32(out, static_cast<std::uint32_t>(loader.size()) + i);
    norv::write_le32(out, 1);
    norv::write_le32(out, static_cast<std::uint32_t>(name.size()));
    out << name;
  }
  // Trailer: index offset, format version 1, then the two magic bytes, without a terminating zero.
  norv::write_le32(out, index_offset);
  norv::write_le32(out, 1);
  out << "NV";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: %s FOLDER [N...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  // Without sizes on the command line, it runs from a thousand to a million entries.
  if (counts.empty()) counts = {1000, 10000, 100000, 1000000};

  std::printf("%10s %12s %14s\n", "entries", "best ms", "ns per entry");
  for (const int count : counts) {
    const std::filesystem::path path = folder / ("index_" + std::to_string(count));
    write_archive(path, count);
    double best = 1e100;
    // Seven runs, keeping the fastest, so one slow run from a cold cache or another process does
    // not count.
    for (int run = 0; run < 7; ++run) {
      // The timed span includes fopen and fclose, as the loader opens its own file.
      const auto start = std::chrono::steady_clock::now();
      std::FILE* const in = std::fopen(path.c_str(), "rb");
      if (in == nullptr) throw std::runtime_error("cannot open " + path.string());
      const norv::ArchiveIndex index = norv::read_module_index(in);
      std::fclose(in);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      // A table short of count entries means the read went wrong, so its time is not reported.
      if (index.table.size() != static_cast<std::size_t>(count)) throw std::logic_error("short table");
      best = std::min(best, ms);
    }
    // For example, 12.5 ms over 100000 entries prints 125.0 ns per entry.
    std::printf("%10d %12.2f %14.1f\n", count, best, best * 1e6 / count);
    std::filesystem::remove(path);
  }
  return 0;
}
