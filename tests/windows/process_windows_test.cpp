// The Windows child-process implementation, driven against the fake svn.exe.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "os/process.hpp"
#include "windows_test_support.hpp"

namespace velmo::os {
namespace {

using namespace std::chrono_literals;
using windows_test::fake_svn;
using windows_test::read_bytes;
using windows_test::ScopedEnv;
using windows_test::split_nul;
using windows_test::TempFolder;
using windows_test::fs::path;

ChildSpec fake_child(std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  return ChildSpec{utf8_from_path(fake_svn()), std::move(args), std::move(env), std::nullopt, std::nullopt};
}

TEST(WindowsProcess, ChildReadsBackExactlyTheArguments) {
  const std::vector<std::string> args{"",
                                      "a b",
                                      "\t",
                                      "say \"hi\"",
                                      "\"",
                                      "\\",
                                      "a\\\\",
                                      "a\\\\\"b",
                                      "trail\\",
                                      "C:\\my dir\\",
                                      "x\ny",
                                      "&|^%PATH%<>",
                                      "  ",
                                      "--",
                                      "café 日本 ñandú",
                                      "Ünïcode\\\\\"x",
                                      "\\\\server\\share\\",
                                      "-weird",
                                      "logo@2x.png"};
  auto run = output_with_timeout(fake_child(args, {{"FAKE_SVN_ECHO_ARGS", "1"}}), 10s);
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->exit_code, 0u);
  EXPECT_EQ(split_nul(run->out), args);
}

TEST(WindowsProcess, EmptyArgumentListGivesNoArguments) {
  auto run = output_with_timeout(fake_child({}, {{"FAKE_SVN_ECHO_ARGS", "1"}}), std::nullopt);
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->out, "");
}

TEST(WindowsProcess, StandardInputIsTheNullDevice) {
  // The fake reads its standard input to the end: it must get end of input at once.
  auto run = output_with_timeout(fake_child({"x"}, {{"FAKE_SVN_ECHO_STDIN", "1"}}), 10s);
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->err, "");
}

TEST(WindowsProcess, StdinDataReachesTheChildAndNotItsCommandLine) {
  ChildSpec child = fake_child({"--password-from-stdin"}, {{"FAKE_SVN_ECHO_STDIN", "1"}, {"FAKE_SVN_ECHO_ARGS", "1"}});
  child.stdin_data = "s3cr\xc3\xa9t \"&\n";
  auto run = output_with_timeout(child, 10s);
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->err, *child.stdin_data);
  EXPECT_EQ(split_nul(run->out), std::vector<std::string>{"--password-from-stdin"});
}

TEST(WindowsProcess, OutputBytesArriveUntranslated) {
  // Invalid UTF-8, a NUL and CR LF pass unchanged.
  auto run =
      output_with_timeout(fake_child({}, {{"FAKE_SVN_OUT_HEX", "ff00fe0d0a0a41"}, {"FAKE_SVN_ERR", "w\n"}}), 10s);
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->out, std::string("\xff\x00\xfe\r\n\nA", 7));
  EXPECT_EQ(run->err, "w\n");
}

TEST(WindowsProcess, BothStreamsAreDrainedWhileTheChildRuns) {
  // Far more than a pipe holds, interleaved on both streams: a child blocked on either would hang.
  for (auto deadline : {std::optional<std::chrono::milliseconds>(), std::optional<std::chrono::milliseconds>(30s)}) {
    auto run = output_with_timeout(fake_child({}, {{"FAKE_SVN_BULK", "3000000"}}), deadline);
    ASSERT_TRUE(run.has_value()) << run.error().text;
    EXPECT_EQ(run->out.size(), 3000000u);
    EXPECT_EQ(run->err.size(), 3000000u);
    EXPECT_EQ(run->out.find_first_not_of('o'), std::string::npos);
  }
}

TEST(WindowsProcess, ExitCodesAreReadWhole) {
  struct Case {
    const char* code;
    uint32_t expected;
  };
  for (Case c : {Case{"0", 0u}, Case{"1", 1u}, Case{"3221225477", 0xC0000005u}, Case{"4294967295", 0xFFFFFFFFu}}) {
    auto run = output_with_timeout(fake_child({}, {{"FAKE_SVN_EXIT", c.code}}), 10s);
    ASSERT_TRUE(run.has_value()) << run.error().text;
    EXPECT_EQ(run->exit_code, c.expected) << c.code;
  }
  // A crash status shown as a signed number, as error texts write it.
  EXPECT_EQ(static_cast<int32_t>(0xC0000005u), -1073741819);
}

TEST(WindowsProcess, EnvironmentChangesApplyWithoutLetterCase) {
  ScopedEnv inherited(L"FAKE_SVN_OUT", L"inherited");
  auto plain = output_with_timeout(fake_child({}, {}), 10s);
  ASSERT_TRUE(plain.has_value()) << plain.error().text;
  EXPECT_EQ(plain->out, "inherited");

  auto removed = output_with_timeout(fake_child({}, {{"FAKE_SVN_OUT", std::nullopt}}), 10s);
  ASSERT_TRUE(removed.has_value()) << removed.error().text;
  EXPECT_EQ(removed->out, "");

  ScopedEnv untouched(L"FAKE_SVN_ERR", L"kept");
  auto replaced = output_with_timeout(fake_child({}, {{"fake_svn_out", "ñ replaced"}}), 10s);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().text;
  EXPECT_EQ(replaced->out, "ñ replaced");
  EXPECT_EQ(replaced->err, "kept");

  auto last_wins = output_with_timeout(fake_child({}, {{"FAKE_SVN_OUT", "first"}, {"FAKE_SVN_OUT", "second"}}), 10s);
  ASSERT_TRUE(last_wins.has_value()) << last_wins.error().text;
  EXPECT_EQ(last_wins->out, "second");
}

TEST(WindowsProcess, TimeOutEndsTheChildAndItsChildren) {
  TempFolder temp;
  path pid_file = temp.path() / L"grandchild.pid";
  auto begin = std::chrono::steady_clock::now();
  auto run = output_with_timeout(
      fake_child(
          {}, {{"FAKE_SVN_GRANDCHILD", utf8_from_path(pid_file)}, {"FAKE_SVN_OUT", "partial"}, {"FAKE_SVN_HANG", "1"}}),
      1500ms);
  auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, RunFailureKind::timed_out);
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 6s);

  ASSERT_TRUE(windows_test::fs::exists(pid_file));
  DWORD pid = static_cast<DWORD>(std::stoul(read_bytes(pid_file)));
  HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (grandchild) {
    // The job was terminated as a whole: the grandchild is gone or going.
    EXPECT_EQ(WaitForSingleObject(grandchild, 5000), WAIT_OBJECT_0);
    CloseHandle(grandchild);
  }
}

// Plays Velmo for the next test: runs a child that never ends (with a grandchild of its own) and
// waits for it, until the next test kills this process. Skipped unless that test starts it.
TEST(WindowsProcessParent, RunsAChildThatNeverEnds) {
  const char* pid_file = std::getenv("VELMO_TEST_GRANDCHILD_PID");
  if (!pid_file) GTEST_SKIP() << "started only by TheChildEndsWithAKilledParent";
  (void)output_with_timeout(fake_child({}, {{"FAKE_SVN_GRANDCHILD", pid_file}, {"FAKE_SVN_HANG", "1"}}), std::nullopt);
}

// The fake svn.exe that `parent` started, once it has one.
std::optional<DWORD> child_of(DWORD parent) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::optional<DWORD> found;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
      if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"svn.exe") == 0)
        found = entry.th32ProcessID;
    CloseHandle(snapshot);
    if (found) return found;
    Sleep(50);
  }
  return std::nullopt;
}

TEST(WindowsProcess, TheChildEndsWithAKilledParent) {
  TempFolder temp;
  const path pid_file = temp.path() / L"grandchild.pid";
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsProcessParent.RunsAChildThatNeverEnds";
  const ScopedEnv pid_env(L"VELMO_TEST_GRANDCHILD_PID", pid_file.wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION parent{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &parent));
  CloseHandle(parent.hThread);
  const auto svn = child_of(parent.dwProcessId);
  ASSERT_TRUE(svn.has_value());
  HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *svn);
  ASSERT_NE(child, nullptr);
  for (int i = 0; i < 300 && !windows_test::fs::exists(pid_file); ++i) Sleep(50);
  // Velmo dies without a word (killed, crashed): the svn it ran goes with it.
  TerminateProcess(parent.hProcess, 9);
  WaitForSingleObject(parent.hProcess, 10000);
  CloseHandle(parent.hProcess);
  const DWORD ended = WaitForSingleObject(child, 10000);
  if (ended != WAIT_OBJECT_0) TerminateProcess(child, 1);
  CloseHandle(child);
  if (windows_test::fs::exists(pid_file)) {
    const DWORD pid = static_cast<DWORD>(std::stoul(read_bytes(pid_file)));
    if (HANDLE grandchild = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(grandchild, 1);
      CloseHandle(grandchild);
    }
  }
  EXPECT_EQ(ended, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(WindowsProcess, DiscardedOutputEndsTheWaitAtTheChildsExit) {
  // The grandchild inherits the child's output handles and never ends, as a program an installer
  // starts may: with output captured the wait would last until the time-out.
  TempFolder temp;
  path pid_file = temp.path() / L"grandchild.pid";
  ChildSpec child = fake_child(
      {}, {{"FAKE_SVN_GRANDCHILD", utf8_from_path(pid_file)}, {"FAKE_SVN_OUT", "x"}, {"FAKE_SVN_EXIT", "3"}});
  child.discard_output = true;
  auto begin = std::chrono::steady_clock::now();
  auto run = output_with_timeout(child, 30s);
  auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(run->exit_code, 3u);
  EXPECT_EQ(run->out, "");
  EXPECT_LT(took, 15s);
  ASSERT_TRUE(windows_test::fs::exists(pid_file));
  DWORD pid = static_cast<DWORD>(std::stoul(read_bytes(pid_file)));
  if (HANDLE grandchild = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(grandchild, 1);
    WaitForSingleObject(grandchild, 5000);
    CloseHandle(grandchild);
  }
}

TEST(WindowsProcess, ConcurrentRunsDoNotHoldEachOthersPipes) {
  // A quick run that inherited the pipe of a slow concurrent run (or the reverse) would only
  // finish when that other child exits. The slow children sleep long and the bound is half their
  // sleep, so a busy machine's slow process starts under Wine are not taken for a held pipe.
  std::atomic<bool> stop{false};
  std::vector<std::thread> slow;
  for (int i = 0; i < 3; ++i) {
    slow.emplace_back([&] {
      while (!stop) (void)output_with_timeout(fake_child({}, {{"FAKE_SVN_SLEEP_MS", "12000"}}), 30s);
    });
  }
  std::atomic<int> late{0};
  std::vector<std::thread> quick;
  for (int i = 0; i < 3; ++i) {
    quick.emplace_back([&] {
      for (int n = 0; n < 12; ++n) {
        auto begin = std::chrono::steady_clock::now();
        auto run = output_with_timeout(fake_child({}, {{"FAKE_SVN_OUT", "q"}}), 10s);
        if (!run || run->out != "q" || std::chrono::steady_clock::now() - begin > 6000ms) ++late;
      }
    });
  }
  for (auto& t : quick) t.join();
  stop = true;
  for (auto& t : slow) t.join();
  EXPECT_EQ(late.load(), 0);
}

TEST(WindowsProcess, ProgramErrors) {
  auto empty = output_with_timeout(ChildSpec{"", {}, {}, std::nullopt, std::nullopt}, 10s);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, RunFailureKind::other);
  EXPECT_EQ(empty.error().text, "program path has no file name");

  auto bare = output_with_timeout(ChildSpec{"velmo-no-such-program", {}, {}, std::nullopt, std::nullopt}, 10s);
  ASSERT_FALSE(bare.has_value());
  EXPECT_EQ(bare.error().kind, RunFailureKind::not_found);
  EXPECT_EQ(bare.error().text, "program not found");

  auto missing =
      output_with_timeout(ChildSpec{"C:\\velmo-no-such-folder\\svn.exe", {}, {}, std::nullopt, std::nullopt}, 10s);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, RunFailureKind::not_found);
  EXPECT_TRUE(missing.error().text.ends_with("(os error 3)") || missing.error().text.ends_with("(os error 2)"))
      << missing.error().text;

  auto nul = output_with_timeout(fake_child({std::string("a\0b", 3)}, {}), 10s);
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().kind, RunFailureKind::other);
  EXPECT_EQ(nul.error().text, "an argument holds a NUL byte");
}

// CreateProcessW takes 32,767 characters with the terminating NUL; Wine would cut a longer line and
// the child would run on fewer arguments. Up to the limit every argument arrives whole; one more
// character and nothing is started.
TEST(WindowsProcess, ACommandLinePastWhatWindowsTakesIsNeverStarted) {
  TempFolder temp;
  const path record = temp.path() / L"record";
  const std::string program = utf8_from_path(fake_svn());
  // "\"<program>\" <first> <second>" and the NUL; the second argument has a non-ASCII character,
  // counted once as the one UTF-16 unit it is.
  const std::string second = "\xe6\x97\xa5";
  const size_t fixed = program.size() + 2 + 1 + 1 + 1 + 1;
  std::vector<std::string> args{std::string(32767 - fixed, 'a'), second};
  auto at_limit = output_with_timeout(fake_child(args, {{"FAKE_SVN_RECORD", utf8_from_path(record)}}), 30s);
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().text;
  EXPECT_EQ(split_nul(read_bytes(record)), args);

  std::filesystem::remove(record);
  args[0].push_back('a');
  auto past = output_with_timeout(fake_child(args, {{"FAKE_SVN_RECORD", utf8_from_path(record)}}), 30s);
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().kind, RunFailureKind::command_line_too_long);
  EXPECT_EQ(past.error().text, "the command line would be 32768 characters; Windows takes at most 32767");
  EXPECT_FALSE(std::filesystem::exists(record));
}

// A current folder is kept with a trailing backslash and a NUL within MAX_PATH (260) characters:
// 258 characters start the child there, 259 start nothing.
TEST(WindowsProcess, AFolderPastWhatACurrentFolderTakesIsNeverUsed) {
  TempFolder temp;
  auto folder_of = [&](size_t length) {
    std::wstring text = temp.path().wstring() + L"\\";
    while (text.size() < length) text += std::wstring(std::min<size_t>(50, length - text.size()), L'd') + L"\\";
    text.resize(length);
    if (text.back() == L'\\') text.back() = L'e';
    std::filesystem::create_directories(text);
    return utf8_from_path(path(text));
  };
  auto child = fake_child({}, {{"FAKE_SVN_OUT", "ran"}});
  child.folder = folder_of(258);
  auto fits = output_with_timeout(child, 30s);
  ASSERT_TRUE(fits.has_value()) << fits.error().text;
  EXPECT_EQ(fits->out, "ran");
  for (size_t length : {259, 260, 300}) {
    child.folder = folder_of(length);
    auto refused = output_with_timeout(child, 30s);
    ASSERT_FALSE(refused.has_value()) << length;
    EXPECT_EQ(refused.error().kind, RunFailureKind::folder_too_long) << length;
  }
}

TEST(WindowsProcess, NotAProgramGivesTheSystemText) {
  TempFolder temp;
  path fake_exe = temp.path() / L"svn.exe";
  std::ofstream(fake_exe) << "not a program";
  auto run = output_with_timeout(ChildSpec{utf8_from_path(fake_exe), {}, {}, std::nullopt, std::nullopt}, 10s);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, RunFailureKind::other);
  EXPECT_NE(run.error().text.find(" (os error "), std::string::npos) << run.error().text;
}

}  // namespace
}  // namespace velmo::os
