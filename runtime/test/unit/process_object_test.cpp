#include "process/process_object.h"

#include <gtest/gtest.h>

namespace norv {
namespace {

using Args = std::vector<std::string>;

TEST(ScriptArguments, WhatFollowsTheProgramOrTheScript) {
  // A packed executable: everything after its own name.
  EXPECT_EQ(script_arguments({"app.exe", "a", "b c"}, true), (Args{"a", "b c"}));
  EXPECT_EQ(script_arguments({"app.exe"}, true), Args{});
  // The windowed runner: everything after the script's file name.
  EXPECT_EQ(script_arguments({"norvw", "app.js", "--flag", "x"}, false), (Args{"--flag", "x"}));
  EXPECT_EQ(script_arguments({"norvw", "app.js"}, false), Args{});
  EXPECT_EQ(script_arguments({"norvw"}, false), Args{});
  EXPECT_EQ(script_arguments({}, true), Args{});
}

}  // namespace
}  // namespace norv
