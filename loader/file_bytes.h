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
// offset outside it. Through read_at: the position is not to be relied on.
std::string read_bytes_at(std::FILE* file, std::int64_t offset, std::size_t count);

// Reads up to `count` bytes at `offset` into `into`; says how many it read
// (fewer where the file ends). The stream's position is not to be relied on
// afterwards (read_at_posix.cpp reads the file without it, read_at_win32.cpp
// through it).
std::size_t read_at(std::FILE* file, std::int64_t offset, char* into, std::size_t count);

// Moves to `offset`; false when the file cannot go there.
bool seek_to(std::FILE* file, std::int64_t offset);

}  // namespace norv
