#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

using platform::ChildSpec;
using platform::output_with_timeout;

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) previous_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

TEST(Process, ArgumentsArriveUnchangedAndTheExitStatusIsKept) {
  ChildSpec child{"sh", {"-c", "printf '%s|' \"$@\"; printf e >&2; exit 7", "sh", "a b", "", "\"q\"", "x\ny"}, {}, {}};
  auto run = output_with_timeout(child, std::nullopt);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "a b||\"q\"|x\ny|");
  EXPECT_EQ(run->err, "e");
  EXPECT_EQ(run->exit_code, 7u);
}

TEST(Process, ASignalEndingIsReportedAs128PlusTheSignal) {
  auto run = output_with_timeout(ChildSpec{"sh", {"-c", "kill -9 $$"}, {}, {}}, std::nullopt);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 137u);
}

TEST(Process, StandardInputIsTheNullDeviceUnlessDataIsGiven) {
  auto empty = output_with_timeout(ChildSpec{"cat", {}, {}, {}}, std::chrono::seconds(5));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->out, "");
  auto fed = output_with_timeout(ChildSpec{"cat", {}, {}, std::string("pw\n")}, std::nullopt);
  ASSERT_TRUE(fed);
  EXPECT_EQ(fed->out, "pw\n");
  // A child that never reads its input must not hurt the caller.
  auto ignored = output_with_timeout(ChildSpec{"true", {}, {}, std::string(1 << 20, 'x')}, std::nullopt);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->exit_code, 0u);
}

TEST(Process, EnvironmentChangesApplyInOrder) {
  ::setenv("VELMO_DROP_ME", "1", 1);
  ChildSpec child{"sh", {"-c", "echo \"${VELMO_A}-${VELMO_DROP_ME:-gone}\""},
                  {{"VELMO_A", "one"}, {"VELMO_A", "two"}, {"VELMO_DROP_ME", std::nullopt}}, {}};
  auto run = output_with_timeout(child, std::nullopt);
  ::unsetenv("VELMO_DROP_ME");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "two-gone\n");
}

TEST(Process, MissingProgramsAreNotFound) {
  TempFolder temp;
  auto by_path = output_with_timeout(ChildSpec{(temp / "nothing").string(), {}, {}, {}}, std::nullopt);
  ASSERT_FALSE(by_path);
  EXPECT_EQ(by_path.error().kind, platform::RunFailureKind::not_found);
  auto by_name = output_with_timeout(ChildSpec{"velmo-no-such-program", {}, {}, {}}, std::nullopt);
  ASSERT_FALSE(by_name);
  EXPECT_EQ(by_name.error().kind, platform::RunFailureKind::not_found);
}

TEST(Process, TheSearchSkipsEmptyAndRelativeEntriesSoNeverTheCurrentFolder) {
  TempFolder temp;
  write_file(temp / "here" / "velmo-tool", "#!/bin/sh\n");
  write_file(temp / "bin" / "velmo-tool", "#!/bin/sh\n");
  ::chmod((temp / "here" / "velmo-tool").c_str(), 0755);
  ::chmod((temp / "bin" / "velmo-tool").c_str(), 0755);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp / "here");
  {
    ScopedPath path("::.:relative");
    EXPECT_EQ(platform::find_program("velmo-tool"), std::nullopt);
  }
  {
    ScopedPath path(":" + (temp / "bin").string() + "/");
    EXPECT_EQ(platform::find_program("velmo-tool"), (temp / "bin" / "velmo-tool").string());
  }
  std::filesystem::current_path(previous);
}

TEST(Process, DetachedStartsReportTheirFixedTexts) {
  EXPECT_EQ(platform::spawn_detached("", {}), std::unexpected(std::string("program path has no file name")));
  EXPECT_EQ(platform::spawn_detached("/usr/bin/", {}), std::unexpected(std::string("program path has no file name")));
  EXPECT_EQ(platform::spawn_detached("velmo-no-such-program", {}), std::unexpected(std::string("program not found")));
  EXPECT_EQ(platform::spawn_detached("/nonexistent/tool", {}),
            std::unexpected(std::string("No such file or directory (os error 2)")));
}

}  // namespace
}  // namespace velmo::test
