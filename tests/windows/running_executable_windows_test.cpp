// The running executable's path on Windows (GetModuleFileNameW).
#include <gtest/gtest.h>

#include "os/running_executable.hpp"
#include "windows_test_support.hpp"

namespace velmo::os {
namespace {

TEST(WindowsRunningExecutable, NamesThisTestProgram) {
  auto exe = running_executable();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), L"velmo_windows_tests.exe");
  EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
}

}  // namespace
}  // namespace velmo::os
