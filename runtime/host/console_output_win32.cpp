#include "host/console_output.h"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <string>

namespace norv {

namespace {

// A console shows UTF-8 bytes in its own code page, garbled outside ASCII:
// text for a console goes through WriteConsoleW instead. Files and pipes get
// the bytes unchanged.
struct Console {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool is_console = false;
  // The start of a character cut off by the end of the last write.
  std::string pending;
};

Console& console_of(std::FILE* stream) {
  static Console out, err;
  Console& console = stream == stderr ? err : out;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle != console.handle) {
    DWORD mode = 0;
    console.handle = handle;
    console.is_console = GetConsoleMode(handle, &mode) != 0;
    console.pending.clear();
  }
  return console;
}

// How many bytes of `text` end with a whole character: a lead byte near the
// end whose continuation bytes have not all come yet is held back.
std::size_t whole_characters(const std::string& text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

void write_wide(HANDLE handle, const std::wstring& text) {
  // Older consoles refuse very large writes: go in pieces, none ending
  // between the two halves of a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t count = std::min(kPiece, text.size() - at);
    if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return;
    }
    at += written;
  }
}

}  // namespace

bool write_output(std::FILE* stream, const char* bytes, std::size_t size) {
  Console& console = console_of(stream);
  if (!console.is_console) return std::fwrite(bytes, 1, size, stream) == size;

  // What went through the C stream before must come out first.
  std::fflush(stream);
  std::string text = std::move(console.pending);
  text.append(bytes, size);
  const std::size_t whole = whole_characters(text);
  console.pending = text.substr(whole);
  text.resize(whole);
  if (text.empty()) return true;

  // Malformed bytes become U+FFFD.
  const int length = static_cast<int>(text.size());
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wide_length);
  write_wide(console.handle, wide);
  return true;
}

// Windows has no SIGPIPE: a closed pipe already fails the write.
void ignore_broken_pipe_signal() {}

}  // namespace norv
