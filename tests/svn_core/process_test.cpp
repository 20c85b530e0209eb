#include "os/process.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "os/process_testing.hpp"
#include "support/fake_svn.hpp"
#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

using os::ChildSpec;
using os::output_with_timeout;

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
  ChildSpec child{
      "sh", {"-c", "printf '%s|' \"$@\"; printf e >&2; exit 7", "sh", "a b", "", "\"q\"", "x\ny"}, {}, {}, {}};
  auto run = output_with_timeout(child, std::nullopt);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "a b||\"q\"|x\ny|");
  EXPECT_EQ(run->err, "e");
  EXPECT_EQ(run->exit_code, 7u);
}

TEST(Process, ASignalEndingIsReportedAs128PlusTheSignal) {
  auto run = output_with_timeout(ChildSpec{"sh", {"-c", "kill -9 $$"}, {}, {}, {}}, std::nullopt);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 137u);
}

TEST(Process, StandardInputIsTheNullDeviceUnlessDataIsGiven) {
  auto empty = output_with_timeout(ChildSpec{"cat", {}, {}, {}, {}}, std::chrono::seconds(5));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->out, "");
  auto fed = output_with_timeout(ChildSpec{"cat", {}, {}, std::string("pw\n"), {}}, std::nullopt);
  ASSERT_TRUE(fed);
  EXPECT_EQ(fed->out, "pw\n");
  // A child that never reads its input must not hurt the caller.
  auto ignored = output_with_timeout(ChildSpec{"true", {}, {}, std::string(1 << 20, 'x'), {}}, std::nullopt);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->exit_code, 0u);
}

TEST(Process, EnvironmentChangesApplyInOrder) {
  ::setenv("VELMO_DROP_ME", "1", 1);
  ChildSpec child{"sh",
                  {"-c", "echo \"${VELMO_A}-${VELMO_DROP_ME:-gone}\""},
                  {{"VELMO_A", "one"}, {"VELMO_A", "two"}, {"VELMO_DROP_ME", std::nullopt}},
                  {},
                  {}};
  auto run = output_with_timeout(child, std::nullopt);
  ::unsetenv("VELMO_DROP_ME");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "two-gone\n");
}

TEST(Process, TheChildGetsNoDescriptorBeyondItsStandardStreams) {
  // Opened inheritable on purpose, as a careless library would.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  const auto probe = "test -e /proc/self/fd/" + std::to_string(stray) + " && echo open || echo closed";
  auto run = output_with_timeout(ChildSpec{"sh", {"-c", probe}, {}, {}, {}}, std::nullopt);
  ::close(stray);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->out, "closed\n");
}

TEST(Process, MissingProgramsAreNotFound) {
  TempFolder temp;
  auto by_path = output_with_timeout(ChildSpec{(temp / "nothing").string(), {}, {}, {}, {}}, std::nullopt);
  ASSERT_FALSE(by_path);
  EXPECT_EQ(by_path.error().kind, os::RunFailureKind::not_found);
  auto by_name = output_with_timeout(ChildSpec{"velmo-no-such-program", {}, {}, {}, {}}, std::nullopt);
  ASSERT_FALSE(by_name);
  EXPECT_EQ(by_name.error().kind, os::RunFailureKind::not_found);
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
    EXPECT_EQ(os::find_program("velmo-tool"), std::nullopt);
  }
  {
    ScopedPath path(":" + (temp / "bin").string() + "/");
    EXPECT_EQ(os::find_program("velmo-tool"), (temp / "bin" / "velmo-tool").string());
  }
  std::filesystem::current_path(previous);
}

// The exit is seen through a pidfd, or on kernels without one by looking after the pipes close;
// either way the outcome rules are the same.
class ExitWatch : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { os::testing::set_pidfd_disabled(GetParam()); }
  void TearDown() override { os::testing::set_pidfd_disabled(false); }
};

TEST_P(ExitWatch, OutputStatusDeadlineAndGroupKillAreKept) {
  for (const std::optional<std::chrono::milliseconds> deadline :
       {std::optional<std::chrono::milliseconds>(), std::optional(std::chrono::milliseconds(20000))}) {
    auto run = output_with_timeout(ChildSpec{"sh", {"-c", "printf out; printf err >&2; exit 3"}, {}, {}, {}}, deadline);
    ASSERT_TRUE(run) << run.error().text;
    EXPECT_EQ(run->out, "out");
    EXPECT_EQ(run->err, "err");
    EXPECT_EQ(run->exit_code, 3u);
    // A helper that keeps the pipes open is waited for, as before: its output belongs to the run.
    auto helper =
        output_with_timeout(ChildSpec{"sh", {"-c", "(sleep 0.3; printf late) & printf early"}, {}, {}, {}}, deadline);
    ASSERT_TRUE(helper) << helper.error().text;
    EXPECT_EQ(helper->out, "earlylate");
    // Closed pipes, still running: the exit is still waited for.
    auto quiet = output_with_timeout(ChildSpec{"sh", {"-c", "exec >&- 2>&-; sleep 0.3; exit 4"}, {}, {}, {}}, deadline);
    ASSERT_TRUE(quiet) << quiet.error().text;
    EXPECT_EQ(quiet->exit_code, 4u);
    // Output discarded: a helper left holding it is not waited for, the child's exit ends the wait.
    ChildSpec installer{"sh", {"-c", "sleep 30 & printf out; printf err >&2; exit 5"}, {}, {}, {}};
    installer.discard_output = true;
    const auto begin = std::chrono::steady_clock::now();
    auto discarded = output_with_timeout(installer, deadline);
    ASSERT_TRUE(discarded) << discarded.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(discarded->exit_code, 5u);
    EXPECT_EQ(discarded->out, "");
    EXPECT_EQ(discarded->err, "");
  }
  TempFolder temp;
  const auto pid_file = temp / "helper.pid";
  auto timed_out =
      output_with_timeout(ChildSpec{"sh", {"-c", "sleep 30 & echo $! > '" + pid_file.string() + "'; wait"}, {}, {}, {}},
                          std::chrono::milliseconds(500));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, os::RunFailureKind::timed_out);
  const pid_t helper = std::stoi(read_file_bytes(pid_file));
  for (int i = 0; i < 100 && process_alive(helper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(process_alive(helper));
}

// A child whose output passes the limit is ended there, with what it started, and the run says so;
// one that stays within it is read to its end as usual.
TEST_P(ExitWatch, TheOutputLimitEndsAChildThatWritesTooMuch) {
  TempFolder temp;
  const auto pid_file = temp / "writer.pid";
  ChildSpec endless{"sh", {"-c", "cat /dev/zero & echo $! > '" + pid_file.string() + "'; wait"}, {}, {}, {}};
  endless.output_limit = 1 << 20;
  auto cut = output_with_timeout(endless, std::chrono::seconds(60));
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_TRUE(cut->output_limit_reached);
  EXPECT_GT(cut->out.size(), size_t{1} << 20);
  EXPECT_LE(cut->out.size(), (size_t{1} << 20) + 65536);
  const pid_t writer = std::stoi(read_file_bytes(pid_file));
  for (int i = 0; i < 100 && process_alive(writer); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(process_alive(writer));

  ChildSpec within{"sh", {"-c", "head -c 1048576 /dev/zero; exit 2"}, {}, {}, {}};
  within.output_limit = 1 << 20;
  auto whole = output_with_timeout(within, std::nullopt);
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_FALSE(whole->output_limit_reached);
  EXPECT_EQ(whole->out.size(), size_t{1} << 20);
  EXPECT_EQ(whole->exit_code, 2u);
}

// A long output arrives in growing reads straight into the result: every byte, in order, none more.
TEST_P(ExitWatch, ALongOutputArrivesWhole) {
  TempFolder temp;
  const auto file = temp / "bytes";
  ChildSpec writer{
      "sh", {"-c", "head -c 3145733 /dev/urandom > '" + file.string() + "'; cat '" + file.string() + "'"}, {}, {}, {}};
  auto run = output_with_timeout(writer, std::nullopt);
  ASSERT_TRUE(run) << run.error().text;
  EXPECT_EQ(run->exit_code, 0u);
  ASSERT_EQ(run->out.size(), size_t{3145733});
  EXPECT_TRUE(run->out == read_file_bytes(file));
}

INSTANTIATE_TEST_SUITE_P(PidfdAndFallback, ExitWatch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "without_pidfd" : "with_pidfd"; });

// svn runs in a session of its own, so nothing would end it with the application. Shutdown asks each
// running child's group to end and kills what is left after the grace time.
TEST(Process, ShutdownEndsRunningChildrenAndTheirHelpers) {
  struct ShutdownCase {
    const char* what;
    std::string script;  // writes "<child pid> <helper pid>" to the file named by $1
  };
  const ShutdownCase cases[] = {
      {"ends when asked", "sleep 60 & echo \"$$ $!\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; wait"},
      {"ignores SIGTERM", "trap '' TERM; sleep 60 & echo \"$$ $!\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const auto pids_file = temp / "pids";
    std::optional<std::expected<os::CapturedOutput, os::RunFailure>> answer;
    std::thread waiting([&] {
      answer =
          output_with_timeout(ChildSpec{"sh", {"-c", c.script, "sh", pids_file.string()}, {}, {}, {}}, std::nullopt);
    });
    for (int i = 0; i < 500 && !std::filesystem::exists(pids_file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(pids_file));
    std::istringstream pids(read_file_bytes(pids_file));
    pid_t child = 0, helper = 0;
    pids >> child >> helper;
    ASSERT_TRUE(process_alive(child) && process_alive(helper));

    os::end_running_children(std::chrono::milliseconds(300));
    waiting.join();
    ASSERT_TRUE(answer && *answer);
    EXPECT_GT((*answer)->exit_code, 128u);  // ended by a signal
    for (int i = 0; i < 100 && process_alive(helper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_alive(child));
    EXPECT_FALSE(process_alive(helper));
    // Once shutting down, a child started late is ended at once.
    auto late = output_with_timeout(ChildSpec{"sleep", {"60"}, {}, {}, {}}, std::nullopt);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->exit_code, 137u);
    os::testing::allow_children_again();
  }
}

TEST(Process, DetachedStartsReportTheirFixedTexts) {
  EXPECT_EQ(os::spawn_detached("", {}), std::unexpected(std::string("program path has no file name")));
  EXPECT_EQ(os::spawn_detached("/usr/bin/", {}), std::unexpected(std::string("program path has no file name")));
  EXPECT_EQ(os::spawn_detached("velmo-no-such-program", {}), std::unexpected(std::string("program not found")));
  EXPECT_EQ(os::spawn_detached("/nonexistent/tool", {}),
            std::unexpected(std::string("No such file or directory (os error 2)")));
}

}  // namespace
}  // namespace velmo::test
