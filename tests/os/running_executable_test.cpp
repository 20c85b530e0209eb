#include "os/running_executable.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

TEST(RunningExecutable, NamesTheFileThisProcessRuns) {
  auto exe = os::running_executable();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_TRUE(exe->is_absolute()) << exe->string();
  EXPECT_EQ(exe->filename(), "velmo_os_tests");
  EXPECT_TRUE(fs::equivalent(*exe, "/proc/self/exe"));
}

// After an update renamed a new executable over the running one, the link reads "<path> (deleted)":
// the path is where the executable was, and where the new one lies now.
TEST(RunningExecutable, TheDeletedMarkIsDroppedUnlessAFileIsReallyNamedSo) {
  TempFolder temp;
  write_file(temp / "velmo", "new build");
  write_file(temp / "odd (deleted)", "a file of that name");
  const std::string folder = temp.path().string();
  const std::pair<std::string, std::string> cases[] = {
      {folder + "/velmo (deleted)", folder + "/velmo"},
      {folder + "/gone (deleted)", folder + "/gone"},
      {folder + "/odd (deleted)", folder + "/odd (deleted)"},
      {folder + "/velmo", folder + "/velmo"},
      {folder + "/velmo (deleted) x", folder + "/velmo (deleted) x"},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(os::executable_from_link(link), fs::path(expected)) << link;
}

}  // namespace
}  // namespace velmo::test
