#include "module_provider.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "scratch_folder.h"
#include "test_archive.h"

namespace norv {
namespace {

namespace fs = std::filesystem;
using testing::make_archive;
using testing::put_le32;

// The runtime owns what the provider returns; here the test is the runtime.
struct FreeBuffer {
  void operator()(char* buffer) const { std::free(buffer); }
};
using Buffer = std::unique_ptr<char, FreeBuffer>;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

const std::string kLoader = "MZ-loader-image";

class ModuleProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::make_scratch_folder("norv_provider");
    path_ = folder_ / "packed";
  }
  void TearDown() override {
    file_.reset();
    fs::remove_all(folder_);
  }

  // Writes `bytes` as a packed executable and reads its index into the context.
  void open(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    file_.reset(std::fopen(path_.c_str(), "rb"));
    ASSERT_NE(file_, nullptr);
    context_.file = file_.get();
    ArchiveIndex index = read_module_index(context_.file);
    context_.table = std::move(index.table);
    context_.index_offset = index.index_offset;
  }

  Buffer provide(const std::string& name) { return Buffer(provide_module(&context_, name.c_str())); }

  fs::path folder_;
  fs::path path_;
  std::unique_ptr<std::FILE, CloseFile> file_;
  LoaderContext context_;
};

TEST_F(ModuleProvider, ServesSourcesWithATerminatingZero) {
  open(make_archive(kLoader, {{"/app", "console.log(1);"}, {"/lib/util", "u"}, {"/empty", ""}}));
  const Buffer app = provide("/app");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(std::string(app.get(), 16), std::string("console.log(1);\0", 16));
  const Buffer util = provide("/lib/util");
  ASSERT_NE(util, nullptr);
  EXPECT_EQ(std::string(util.get(), 2), std::string("u\0", 2));
  const Buffer empty = provide("/empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty.get()[0], '\0');
}

TEST_F(ModuleProvider, SourcesKeepTheirBytes) {
  const std::string source("a\r\n\xff\x00z", 6);
  open(make_archive(kLoader, {{"/app", source}}));
  const Buffer app = provide("/app");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(std::string(app.get(), 7), source + '\0');
}

TEST_F(ModuleProvider, ServesSourcesOfEverySizeInAnyOrder) {
  // Sizes around what one read of the file takes in: side by side, across its
  // edge, larger than it, and requested backwards and out of order.
  std::vector<testing::TestModule> sources;
  const std::size_t sizes[] = {30000, 30000, 30000, 5, 70000, 1, 65536, 65537, 0, 12};
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    sources.push_back({"/m" + std::to_string(i), std::string(sizes[i], static_cast<char>('a' + i))});
  open(make_archive(kLoader, sources));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const auto& [name, source] = sources[round == 0 ? sources.size() - 1 - k : (k * 7) % sources.size()];
      const Buffer got = provide(name);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(std::string(got.get(), source.size() + 1), source + '\0') << name;
    }
  }
}

TEST_F(ModuleProvider, LooksNamesUpByteForByte) {
  open(make_archive(kLoader, {{"/app", "a"}, {"/lib/util", "u"}}));
  for (const char* name : {"app", "/app.js", "/App", "/lib//util", "/lib/./util", "lib/util",
                           "/lib/util/", "", "/"}) {
    EXPECT_EQ(provide(name), nullptr) << name;
  }
}

TEST_F(ModuleProvider, EveryRequestGetsAFreshBuffer) {
  open(make_archive(kLoader, {{"/app", "same"}}));
  const Buffer first = provide("/app");
  const Buffer second = provide("/app");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  EXPECT_STREQ(first.get(), "same");
  EXPECT_STREQ(second.get(), "same");
}

// Entries of a damaged index that point outside the sources give no module.
TEST_F(ModuleProvider, RefusesEntriesOutsideTheSources) {
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint32_t size;
  };
  const std::uint32_t sources_end = static_cast<std::uint32_t>(kLoader.size()) + 4;
  const Case cases[] = {
      {"negative offset", 0xFFFFFFFFu, 1},
      {"negative size", 0, 0x80000000u},
      {"reaching into the index", sources_end - 3, 4},
      {"past the end of the file", 0x7FFFFF00u, 8},
      {"huge size", 0, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_ = LoaderContext();
    std::string bytes = make_archive(kLoader, {{"/app", "good"}, {"/bad", ""}});
    // Second entry: after the count (4) and the first entry (12 + 4).
    const std::size_t bad_entry = sources_end + 4 + 16;
    put_le32(bytes, bad_entry, c.offset);
    put_le32(bytes, bad_entry + 4, c.size);
    open(bytes);
    EXPECT_EQ(provide("/bad"), nullptr);
    EXPECT_STREQ(provide("/app").get(), "good");
  }
  // The last source may end exactly where the index starts.
  context_ = LoaderContext();
  open(make_archive(kLoader, {{"/app", "good"}}));
  EXPECT_STREQ(provide("/app").get(), "good");
}

TEST_F(ModuleProvider, AFailedReadDoesNotSpoilLaterRequests) {
  open(make_archive(kLoader, {{"/app", "first"}, {"/big", std::string(5000, 'b')}}));
  // The file shrinks under the running program: the second source is cut.
  fs::resize_file(path_, kLoader.size() + 5 + 100);
  EXPECT_EQ(provide("/big"), nullptr);
  EXPECT_STREQ(provide("/app").get(), "first");

  // End-of-file and error flags left behind by other reads.
  std::fseek(context_.file, 0, SEEK_END);
  EXPECT_EQ(std::fgetc(context_.file), EOF);
  EXPECT_EQ(std::fputc('x', context_.file), EOF);
  ASSERT_TRUE(std::feof(context_.file) || std::ferror(context_.file));
  EXPECT_STREQ(provide("/app").get(), "first");
}

}  // namespace
}  // namespace norv
