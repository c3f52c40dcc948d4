// Test helpers: a fresh folder tree under the system's temporary folder,
// removed again when the test ends, and whole-file reads and writes.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <boost/filesystem.hpp>

namespace norv::test {

namespace fs = boost::filesystem;

struct TestFolder {
  fs::path root;

  TestFolder()
      : root(fs::canonical(fs::temp_directory_path()) / fs::unique_path("norv-test-%%%%-%%%%-%%%%")) {
    fs::create_directories(root);
  }
  ~TestFolder() {
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
};

inline void write_file(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file below `folder` with its content, by path; links and
// folders are not followed, so the snapshot shows exactly what is on disk.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    if (fs::is_regular_file(it->symlink_status())) files[it->path().string()] = read_file(it->path());
  }
  return files;
}

}  // namespace norv::test
