// The loader reads its own file with C stdio: the standard file streams would
// bring the library's whole locale machinery into every packed executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace norv {

// The file's size in bytes, or -1 when it cannot be told. Leaves the
// stream's position as it was (file_size_posix.cpp, file_size_win32.cpp).
std::int64_t file_size(std::FILE* file);

// Up to `count` bytes at `offset`: fewer where the file ends, none for an
// offset outside it. Leaves the file positioned after the bytes read.
std::string read_bytes_at(std::FILE* file, std::int64_t offset, std::size_t count);

// Moves to `offset`; false when the file cannot go there.
bool seek_to(std::FILE* file, std::int64_t offset);

}  // namespace norv
