// Where the archive of a packed executable ends. Normally at the end of the
// file; a signed Windows executable carries its certificate table after the
// trailer, so there the archive ends where the table (and the zero padding
// that aligns it) begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace norv {

// Up to `count` bytes of the file at `offset`: fewer where the file ends,
// none for an offset outside it.
using ReadAt = std::function<std::string(std::int64_t offset, std::size_t count)>;

struct CertificateTable {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// The certificate table that a PE file's security directory places at the
// very end of the file. Anything else (no PE headers, no table, a table that
// ends elsewhere, an entry pointing past the end) is no table.
std::optional<CertificateTable> trailing_certificate_table(const ReadAt& read_at,
                                                           std::int64_t file_size);

// The offset just after the archive's trailer: the file's size, or the start
// of a trailing certificate table less up to seven zero bytes of padding.
std::int64_t archive_end(const ReadAt& read_at, std::int64_t file_size);

}  // namespace norv
