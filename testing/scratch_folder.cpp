/*
 * Makes a fresh, empty folder for each test under the system temporary folder, named from the
 * prefix, the process id, the suite name and the test name.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace norv::testing {

std::filesystem::path make_scratch_folder(const std::string& prefix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (prefix + "_" + std::to_string(getpid()) + "_" + test->test_suite_name() + "_" + test->name());
  // Removing first clears whatever an earlier run with the same process id and test left behind.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace norv::testing
