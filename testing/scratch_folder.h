// Test support: a fresh folder for the running test.
#pragma once

#include <filesystem>
#include <string>

namespace norv::testing {

// An empty folder in the temporary folder, named after `prefix`, this process
// and the running test; whatever an earlier run left there is gone.
std::filesystem::path make_scratch_folder(const std::string& prefix);

}  // namespace norv::testing
