/*
 * Tests read_module_index on archives built by make_archive, or written out by hand, and then
 * altered field by field with put_le32. Every read goes through run_reader on a temporary file,
 * which keeps the index or the exception text, what was printed on standard output, and where the
 * stream was left, so one run checks all four. read_index and read_failure add the expectation of
 * success or failure. The tests that must check an exception's type call read_module_index
 * directly instead.
 */
#include "module_index.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "test_archive.h"

namespace norv {
namespace {

using testing::le32;
using testing::make_archive;
using testing::make_pe_headers;
using testing::put_le32;
using testing::sign;

// One run of the reader on `bytes`: its result or the message it raised, and
// what it printed on standard output.
struct ReadResult {
  // Stays default-constructed (empty table, empty run name) when the read throws.
  ArchiveIndex index;
  std::string failure;  // empty when the read succeeded
  std::string printed;
  // Set from ftello after every run, including one that threw, so a test can check where the
  // reader left the stream.
  std::int64_t position_after = -1;
};

// Closing a std::tmpfile file also removes it, so each File cleans up after itself.
struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// `bytes` as a file opened for reading, as the loader opens its own.
File file_of(const std::string& bytes) {
  // std::tmpfile opens in binary update mode, so the bytes are written and read back unchanged.
  File file(std::tmpfile());
  if (!file) throw std::runtime_error("no temporary file");
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Back to the start and with its flags cleared: the reader sees the file as freshly opened.
  std::rewind(file.get());
  return file;
}

ReadResult run_reader(const std::string& bytes) {
  const File in = file_of(bytes);
  ReadResult result;
  ::testing::internal::CaptureStdout();
  try {
    // Catching std::exception takes both the loader's Failure messages and the standard library's
    // own errors as their what() text.
    result.index = read_module_index(in.get());
  } catch (const std::exception& e) {
    result.failure = e.what();
  }
  // Flushed first, so text still buffered by fputs reaches the capture.
  std::fflush(stdout);
  result.printed = ::testing::internal::GetCapturedStdout();
  result.position_after = ftello(in.get());
  return result;
}

ReadResult read_index(const std::string& bytes) {
  ReadResult result = run_reader(bytes);
  // Only an expectation: the test goes on and checks the rest of the result.
  EXPECT_EQ(result.failure, "");
  return result;
}

ReadResult read_failure(const std::string& bytes) {
  ReadResult result = run_reader(bytes);
  EXPECT_NE(result.failure, "") << "no failure";
  return result;
}

// The bytes packed before the sources, so the first source starts at kLoader.size().
const std::string kLoader = "MZ-loader-image";

TEST(ModuleIndex, ReadsRunNameAndEveryEntry) {
  const std::string bytes = make_archive(
      kLoader, {{"/app", "main();"}, {"/lib/util", "util"}, {"/empty", ""}, {"/b", "bb"}});
  const ReadResult result = read_index(bytes);

  EXPECT_EQ(result.index.run_name, "app");
  // Sources follow one another: "main();" is 7 bytes at base, "util" 4 bytes at base + 7, and ""
  // takes no room, so "/empty" and "/b" both start at base + 11. The index then starts at base +
  // 11 + 2 = base + 13.
  const std::int64_t base = static_cast<std::int64_t>(kLoader.size());
  const ModuleTable expected = {
      {"/app", {base, 7}},
      {"/lib/util", {base + 7, 4}},
      {"/empty", {base + 11, 0}},
      {"/b", {base + 11, 2}},
  };
  EXPECT_EQ(result.index.table, expected);
  EXPECT_EQ(result.index.index_offset, base + 13);
  EXPECT_EQ(result.printed, "");
  // The stream stops after the last entry, where the trailer begins.
  EXPECT_EQ(result.position_after, static_cast<std::int64_t>(bytes.size()) - 10);
}

TEST(ModuleIndex, RunNameComesFromTheFirstEntryNotTheTable) {
  // The table is unordered; only the first entry in index order, "/zeta", names the module to run.
  const ReadResult result = read_index(make_archive(kLoader, {{"/zeta", "z"}, {"/alpha", "a"}}));
  EXPECT_EQ(result.index.run_name, "zeta");
  EXPECT_EQ(result.index.table.size(), 2u);
  EXPECT_EQ(result.index.table.count("/alpha"), 1u);
}

TEST(ModuleIndex, NamesAreKeptByteForByte) {
  // Built with an explicit length of 14 so the embedded NUL survives; the "./", the case and the
  // byte 0xE9 must all come back unchanged.
  const std::string odd_name("/Sub/./x.JS\xE9\x00y", 14);
  const ReadResult result = read_index(make_archive(kLoader, {{odd_name, "s"}}));
  EXPECT_EQ(result.index.run_name, odd_name.substr(1));
  ASSERT_EQ(result.index.table.size(), 1u);
  EXPECT_EQ(result.index.table.begin()->first, odd_name);
}

TEST(ModuleIndex, DuplicateNamesKeepTheFirstEntry) {
  const ReadResult result =
      read_index(make_archive(kLoader, {{"/app", "first"}, {"/lib", "x"}, {"/app", "second!"}}));
  ASSERT_EQ(result.index.table.size(), 2u);
  // emplace leaves the first entry in place: "/app" keeps offset kLoader.size() and size 5
  // ("first"), not 7 ("second!").
  EXPECT_EQ(result.index.table.at("/app"),
            (ModuleLocation{static_cast<std::int64_t>(kLoader.size()), 5}));
}

TEST(ModuleIndex, SingleSlashFirstNameGivesAnEmptyRunName) {
  // "/" with its first byte dropped by substr(1) leaves an empty run name.
  const ReadResult result = read_index(make_archive(kLoader, {{"/", "x"}}));
  EXPECT_EQ(result.index.run_name, "");
  EXPECT_EQ(result.index.table.count("/"), 1u);
}

TEST(ModuleIndex, WithoutMagicPrintsAndRaisesCouldNotFindIndex) {
  const std::string packed = make_archive(kLoader, {{"/app", "x"}});
  std::string last_byte_only = packed;
  // Changes the byte before the last, so only the final byte of the magic is right;
  // first_byte_only below keeps only the byte before the last.
  last_byte_only[last_byte_only.size() - 2] = 'M';
  std::string first_byte_only = packed;
  first_byte_only.back() = 'W';
  const std::string cases[] = {
      "",
      "V",
      "N",
      kLoader,
      packed.substr(0, packed.size() - 1),
      last_byte_only,
      first_byte_only,
      "nv",
  };
  for (const std::string& bytes : cases) {
    const ReadResult failure = read_failure(bytes);
    EXPECT_EQ(failure.failure, "Could not find index") << bytes;
    // Only a missing magic prints a line before failing; the other failures are silent.
    EXPECT_EQ(failure.printed, "Could not find index.\n") << bytes;
  }
}

TEST(ModuleIndex, ASignedExecutableReadsAsIfUnsigned) {
  for (const bool pe32_plus : {false, true}) {
    for (const char* source : {"x", "xy", "12345678"}) {
      const std::string packed =
          make_archive(make_pe_headers(pe32_plus), {{"/app", source}, {"/lib/util", "u"}});
      const ReadResult unsigned_result = read_index(packed);
      const ReadResult signed_result = read_index(sign(packed));
      EXPECT_EQ(signed_result.index.run_name, "app");
      EXPECT_EQ(signed_result.index.table, unsigned_result.index.table);
      EXPECT_EQ(signed_result.index.index_offset, unsigned_result.index.index_offset);
      EXPECT_EQ(signed_result.position_after, unsigned_result.position_after);
    }
  }
  // A signed program with nothing packed.
  const ReadResult failure = read_failure(sign(make_pe_headers() + "code"));
  EXPECT_EQ(failure.failure, "Could not find index");
  EXPECT_EQ(failure.printed, "Could not find index.\n");
}

TEST(ModuleIndex, OtherVersionsAreRejectedSilently) {
  // The trailer is found, but any version other than the accepted one fails without printing.
  for (const std::int32_t version : {0, 2, -1, 0x101}) {
    const ReadResult failure = read_failure(make_archive(kLoader, {{"/app", "x"}}, version));
    EXPECT_EQ(failure.failure, "Unsupported version") << version;
    EXPECT_EQ(failure.printed, "") << version;
  }
  // Shorter than a trailer but ending in "NV": the version reads as 0.
  for (const char* bytes : {"NV", "abcNV"}) {
    const ReadResult failure = read_failure(bytes);
    EXPECT_EQ(failure.failure, "Unsupported version") << bytes;
    EXPECT_EQ(failure.printed, "") << bytes;
  }
}

TEST(ModuleIndex, CountZeroOrWithTopBitSetGivesAnEmptyTable) {
  for (const std::uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    std::string bytes = make_archive(kLoader, {{"/app", "x"}});
    // The count sits right after the one-byte source "x". 0x80000000 and 0xFFFFFFFF are negative
    // as int32, so, like 0, they read no entry and leave the run name empty.
    put_le32(bytes, kLoader.size() + 1, count);
    const ReadResult result = read_index(bytes);
    EXPECT_EQ(result.index.run_name, "") << count;
    EXPECT_TRUE(result.index.table.empty()) << count;
  }
}

TEST(ModuleIndex, EmptyFirstNameFailsWithTheStandardOutOfRangeError) {
  std::string expected_message;
  // Computed at run time, so the test does not depend on the wording of this standard library's
  // message.
  try {
    (void)std::string().substr(1);
  } catch (const std::out_of_range& e) {
    expected_message = e.what();
  }
  ASSERT_FALSE(expected_message.empty());

  // The first entry's empty name makes substr(1) throw std::out_of_range. The reader is called
  // directly so that the exception's type is checked.
  const File in = file_of(make_archive(kLoader, {{"", "x"}, {"/b", "y"}}));
  try {
    read_module_index(in.get());
    FAIL() << "no failure";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), expected_message);
  }
  // A later empty name is just another key.
  const ReadResult later = read_index(make_archive(kLoader, {{"/a", "x"}, {"", "y"}}));
  EXPECT_EQ(later.index.run_name, "a");
  EXPECT_EQ(later.index.table.count(""), 1u);
}

TEST(ModuleIndex, IndexOffsetOutsideTheFileReadsNoEntry) {
  // Two of these are negative as int32 and the third lies past the end. In each case no index
  // bytes are read, so the count reads 0.
  for (const std::uint32_t offset : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
    std::string bytes = make_archive(kLoader, {{"/app", "x"}});
    // The trailer's first field, the index offset, is the last ten bytes' first four.
    put_le32(bytes, bytes.size() - 10, offset);
    const ReadResult result = read_index(bytes);
    EXPECT_TRUE(result.index.table.empty()) << offset;
    EXPECT_EQ(result.index.run_name, "") << offset;
  }
}

// Numbers that the file cannot deliver read as zero (or as the bytes that
// were there); the entry still counts. Here the last real entry's name
// swallows the trailer, so the next entry starts at the end of the file.
TEST(ModuleIndex, EntriesPastTheEndReadAsZerosAndAreTakenOnce) {
  for (const std::uint32_t count : {2u, 3u, 0x7FFFFFFFu}) {
    const std::string trailer = le32(4) + le32(1) + "NV";
    // Index at 4, right after "LOAD". The name length 12 covers "/x" plus the 10-byte trailer, so
    // the second entry's reads fail and give offset 0, size 0 and no name. That entry is still
    // stored under "". The third entry repeats it and stops the loop, so counts 3 and 0x7FFFFFFF
    // give the same table as 2.
    std::string bytes = "LOAD" + le32(count) + le32(0) + le32(3) + le32(12) + "/x" + trailer;
    const ReadResult result = read_index(bytes);
    const ModuleTable expected = {{"/x" + trailer, {0, 3}}, {"", {0, 0}}};
    EXPECT_EQ(result.index.table, expected) << count;
    EXPECT_EQ(result.index.run_name, "x" + trailer);
  }
}

TEST(ModuleIndex, ANumberCutByTheEndKeepsTheBytesThatWereThere) {
  // The second entry's offset is the last two bytes, "NV".
  const std::string trailer = le32(4) + le32(1) + "NV";
  const std::string bytes =
      "LOAD" + le32(5) + le32(0) + le32(1) + le32(10) + "/y" + trailer.substr(0, 8) + "NV";
  const ReadResult result = read_index(bytes);
  const ModuleTable expected = {{"/y" + trailer.substr(0, 8), {0, 1}}, {"", {0x564E, 0}}};
  EXPECT_EQ(result.index.table, expected);
}

TEST(ModuleIndex, NameLongerThanTheRestOfTheFileIsADamagedIndex) {
  const std::string bytes = make_archive(kLoader, {{"/app", "x"}});
  // Past the one-byte source, the count and the entry's offset and size fields.
  const std::size_t length_field = kLoader.size() + 1 + 4 + 8;
  // From the name's first byte to the end of the file: the name and the trailer.
  const std::uint32_t bytes_left = 4 + 10;

  std::string fits = bytes;
  put_le32(fits, length_field, bytes_left);
  const std::string trailer = le32(static_cast<std::uint32_t>(kLoader.size() + 1)) + le32(1) + "NV";
  // A length of exactly 14 fits: the name takes in "/app" and the whole trailer.
  EXPECT_EQ(read_index(fits).index.run_name, "app" + trailer);

  for (const std::uint32_t length : {bytes_left + 1, 0x7FFFFFFFu}) {
    std::string damaged = bytes;
    put_le32(damaged, length_field, length);
    const ReadResult failure = read_failure(damaged);
    EXPECT_EQ(failure.failure, "Damaged index") << length;
    EXPECT_EQ(failure.printed, "") << length;
  }

  // More entries counted than present: the next entry runs into the trailer,
  // and its name length (cut by the end of the file) exceeds what is left.
  std::string overcounted = bytes;
  // The second entry reads the trailer's offset and version as its offset and size. Its name
  // length is read from "NV" alone, and once a read has failed nothing counts as left.
  put_le32(overcounted, kLoader.size() + 1, 2);
  EXPECT_EQ(read_failure(overcounted).failure, "Damaged index");
}

TEST(ModuleIndex, NegativeNameLengthFailsWithTheStandardLengthError) {
  std::string bytes = make_archive(kLoader, {{"/app", "x"}});
  // 0xFFFFFFF0 is -16 as int32. It is not greater than what is left, so it reaches the std::string
  // construction that throws std::length_error.
  put_le32(bytes, kLoader.size() + 1 + 4 + 8, 0xFFFFFFF0u);
  EXPECT_THROW(read_module_index(file_of(bytes).get()), std::length_error);
}

TEST(ModuleIndex, NegativeOffsetsAndSizesAreWidenedWithTheirSign) {
  std::string bytes = make_archive(kLoader, {{"/app", "x"}});
  // 0xFFFFFFFE reads as -2 and 0x80000000 as INT32_MIN; both keep their sign when widened to
  // int64.
  put_le32(bytes, kLoader.size() + 1 + 4, 0xFFFFFFFEu);
  put_le32(bytes, kLoader.size() + 1 + 4 + 4, 0x80000000u);
  const ReadResult result = read_index(bytes);
  EXPECT_EQ(result.index.table.at("/app"), (ModuleLocation{-2, -2147483648LL}));
}

}  // namespace
}  // namespace norv
