#include "packed_writer.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "interrupt_cleanup.h"
#include "little_endian.h"
#include "module_bytecode.h"
#include "module_discovery.h"
#include "packed_layout.h"

namespace norv {

namespace fs = boost::filesystem;

namespace {

// Copies go through one buffer of this size; no file is held in memory whole.
constexpr std::size_t kCopyBufferSize = std::size_t{1} << 18;

const char kTooLarge[] = "Packed executable would exceed 2 GiB";

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Both paths name one existing file. A path that does not exist names no file,
// so a failed comparison counts as different.
bool same_file(const fs::path& a, const fs::path& b) {
  boost::system::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

void refuse_overwriting_inputs(const std::string& output, const std::string& loader,
                               const std::vector<ModuleRecord>& records) {
  boost::system::error_code error;
  if (!fs::exists(output, error)) return;  // a new file overwrites nothing
  bool clash = same_file(output, loader);
  for (const ModuleRecord& record : records) clash = clash || same_file(output, record.path);
  if (clash) fail("Output file " + output + " would overwrite an input file");
}

// Refuses early, before anything is written, when the inputs as they are now
// already reach the limit; the copy checks again as it goes, since files may
// grow meanwhile.
void refuse_oversized_inputs(const std::string& loader, const std::vector<ModuleRecord>& records) {
  std::int64_t total = 0;
  auto add = [&total](const std::string& path) {
    boost::system::error_code error;
    const auto size = fs::file_size(path, error);  // fails for all but regular files
    if (!error) total += static_cast<std::int64_t>(size);  // the rest fail when opened
  };
  add(loader);
  for (const ModuleRecord& record : records) add(record.path);
  if (total >= kMaxPackedOffset) fail(kTooLarge);
}

// Appends the whole of `path` to `out` and returns the number of bytes copied.
// A script's source reaches the runtime as a NUL-terminated string, so a NUL
// byte in it would silently cut the module short: such a source is refused.
std::int64_t append_file(std::ofstream& out, const std::string& path, bool is_source,
                         std::vector<char>& buffer, const std::string& output) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) fail("Could not find file " + path);
  std::int64_t copied = 0;
  while (in) {
    throw_if_interrupted();
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize count = in.gcount();
    if (count == 0) break;
    if (is_source) {
      if (const void* nul = std::memchr(buffer.data(), '\0', static_cast<std::size_t>(count))) {
        const std::int64_t at = copied + (static_cast<const char*>(nul) - buffer.data());
        fail("Module " + path + " contains a NUL byte at offset " + std::to_string(at));
      }
    }
    out.write(buffer.data(), count);
    if (!out) fail("Could not write file " + output);
    copied += count;
  }
  if (in.bad()) {
    // Some systems open a folder and only fail to read it: that is a file
    // that is not there, as where the open itself fails.
    boost::system::error_code error;
    if (copied == 0 && fs::is_directory(path, error)) fail("Could not find file " + path);
    fail("Could not read file " + path);
  }
  return copied;
}

void write_index(std::ofstream& out, const std::vector<ModuleRecord>& records,
                 std::int64_t index_offset) {
  write_le32(out, static_cast<std::uint32_t>(records.size()));
  for (const ModuleRecord& record : records) {
    write_le32(out, static_cast<std::uint32_t>(record.offset));
    write_le32(out, static_cast<std::uint32_t>(record.size));
    write_le32(out, static_cast<std::uint32_t>(record.name.size()));
    out.write(record.name.data(), static_cast<std::streamsize>(record.name.size()));
  }
  write_le32(out, static_cast<std::uint32_t>(index_offset));
  write_le32(out, static_cast<std::uint32_t>(kFormatVersion));
  out.write(kMagic, sizeof kMagic);
}

// Appends the list of the packed files (see kFileListName) and returns its
// index entry. A script is listed under its file's name, with ".js".
ModuleRecord append_file_list(std::ofstream& out, const std::vector<ModuleRecord>& records,
                              std::int64_t position, const std::string& output) {
  std::string list;
  for (const ModuleRecord& record : records) {
    if (!record.name.starts_with('/')) continue;  // not a file: bytecode and the like
    list += record.name;
    if (!record.asset && !record.name.ends_with(".js") && record.path.ends_with(".js")) list += ".js";
    list += '\0';
  }
  out.write(list.data(), static_cast<std::streamsize>(list.size()));
  if (!out) fail("Could not write file " + output);
  ModuleRecord entry;
  entry.name = kFileListName;
  entry.offset = position;
  entry.size = static_cast<std::int64_t>(list.size());
  if (position + entry.size >= kMaxPackedOffset) fail(kTooLarge);
  return entry;
}

// Writes everything into the already opened temporary file.
void write_contents(std::ofstream& out, const std::string& loader,
                    std::vector<ModuleRecord>& records, const std::string& output,
                    bool bytecode, bool list_files) {
  std::vector<char> buffer(kCopyBufferSize);
  std::int64_t position = append_file(out, loader, false, buffer, output);
  if (position == 0) fail("Loader file " + loader + " is empty");
  for (ModuleRecord& record : records) {
    record.offset = position;
    record.size = append_file(out, record.path, !record.asset, buffer, output);
    position += record.size;
    if (position >= kMaxPackedOffset) fail(kTooLarge);
  }
  // After every module, so the main module stays the index's first entry.
  if (bytecode) {
    for (BytecodeEntry& entry : precompile_modules(records)) {
      throw_if_interrupted();
      out.write(entry.content.data(), static_cast<std::streamsize>(entry.content.size()));
      if (!out) fail("Could not write file " + output);
      const auto size = static_cast<std::int64_t>(entry.content.size());
      records.push_back({std::move(entry.name), {}, position, size, true});
      position += size;
      if (position >= kMaxPackedOffset) fail(kTooLarge);
    }
  }
  if (list_files) {
    records.push_back(append_file_list(out, records, position, output));
    position += records.back().size;
  }
  write_index(out, records, position);
}

// The packed executable runs as a program: whoever may read it may run it.
void make_runnable(const fs::path& path) {
  boost::system::error_code error;
  fs::perms mode = fs::status(path, error).permissions();
  if (error) return;
  if (mode & fs::owner_read) mode |= fs::owner_exe;
  if (mode & fs::group_read) mode |= fs::group_exe;
  if (mode & fs::others_read) mode |= fs::others_exe;
  fs::permissions(path, mode, error);
}

// The file that the pack replaces. Nothing but a regular file is ever
// replaced: not a device (as root, "pack /dev/null" would otherwise turn the
// system's /dev/null into a file), a folder, a pipe or a dangling link. A
// link to a regular file stays a link; the file it leads to is replaced.
struct Destination {
  fs::path file;
  bool exists = false;
};

Destination destination_of(const std::string& output) {
  const fs::path path(output);
  boost::system::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  // Nothing there, or nothing that can be looked at: creating the temporary
  // file beside it decides.
  if (own.type() == fs::file_not_found || own.type() == fs::status_error) return {path, false};
  const fs::file_status target = fs::is_symlink(own) ? fs::status(path, error) : own;
  if (error || !fs::is_regular_file(target)) {
    fail("Output file " + output + " exists and is not a regular file");
  }
  if (!fs::is_symlink(own)) return {path, true};
  return {fs::canonical(path), true};
}

}  // namespace

PackResult write_packed_executable(const std::string& main_module, const std::string& loader,
                                   const std::string& output, const DiscoveryOptions& options,
                                   bool bytecode) {
  DiscoveredModules found = discover_modules(main_module, options);
  std::vector<ModuleRecord>& records = found.records;
  const Destination destination = destination_of(output);
  refuse_overwriting_inputs(output, loader, records);
  refuse_oversized_inputs(loader, records);

  // A fresh random name each run: a temporary file that an earlier, killed
  // run left behind is never written to, renamed or removed.
  fs::path temporary;
  boost::system::error_code probe;
  do {
    temporary = destination.file.parent_path() /
                fs::unique_path(destination.file.filename().string() + ".%%%%-%%%%-%%%%.tmp");
  } while (fs::exists(fs::symlink_status(temporary, probe)));
  const RemoveOnInterrupt cleanup(temporary.string());
  std::ofstream out(temporary.string(), std::ios::binary | std::ios::trunc);
  if (!out.is_open()) fail("Could not write file " + output);

  try {
    const bool list_files = options.module_files || !options.assets.empty();
    write_contents(out, loader, records, output, bytecode, list_files);
    out.close();
    if (!out) fail("Could not write file " + output);
    boost::system::error_code error;
    if (destination.exists) {
      // Only the read, write and run bits: set-user-ID and the like are not
      // carried over to a file that may now have another owner.
      const fs::perms mode = fs::status(destination.file, error).permissions() & fs::all_all;
      if (!error) fs::permissions(temporary, mode, error);
    } else {
      make_runnable(temporary);
    }
    throw_if_interrupted();
    fs::rename(temporary, destination.file, error);
    if (error) fail("Could not write file " + output);
  } catch (...) {
    out.close();
    boost::system::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
  return {found.module_files_left_out};
}

}  // namespace norv
