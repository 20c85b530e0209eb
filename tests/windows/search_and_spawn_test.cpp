// The executable search for bare names and the detached start of the external tool.
#include <gtest/gtest.h>

#include <fstream>

#include "os/process.hpp"
#include "windows_test_support.hpp"

namespace velmo::os {
namespace {

using namespace std::chrono_literals;
namespace fs = windows_test::fs;
using windows_test::fake_svn;
using windows_test::read_bytes;
using windows_test::ScopedEnv;
using windows_test::split_nul;
using windows_test::TempFolder;

// Matching with fs::equivalent means the check does not depend on how find_program spells the
// path, such as its letter case or separators.
bool same_file(const std::string& found, const fs::path& expected) {
  return fs::equivalent(os::path_from_utf8(found), expected);
}

// PATH holds a missing folder, an empty entry and a quoted folder. The search must pass over the
// first two and drop the quotes. A bare name gets ".exe" added, a name with ".exe" is found as is,
// and a ".com" name is not matched to the ".exe" file.
TEST(WindowsSearch, FindsABareNameOnPathWithExeAdded) {
  TempFolder temp;
  fs::copy_file(fake_svn(), temp.path() / L"velmo-path-tool.exe");
  ScopedEnv path(L"PATH", L"C:\\velmo-no-such-folder;;\"" + temp.path().wstring() + L"\"");
  auto found = find_program("velmo-path-tool");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(same_file(*found, temp.path() / L"velmo-path-tool.exe")) << *found;
  auto with_extension = find_program("velmo-path-tool.exe");
  ASSERT_TRUE(with_extension.has_value());
  EXPECT_TRUE(same_file(*with_extension, temp.path() / L"velmo-path-tool.exe"));
  EXPECT_FALSE(find_program("velmo-path-tool.com").has_value());
}

// A copy beside the test program wins over the one on PATH. overwrite_existing lets the copy
// succeed if an earlier run left the file behind, and the error_code overload of remove keeps
// cleanup from throwing.
TEST(WindowsSearch, TheApplicationFolderComesBeforePath) {
  TempFolder temp;
  fs::path beside_app = windows_test::test_exe_folder() / L"velmo-app-tool.exe";
  fs::copy_file(fake_svn(), beside_app, fs::copy_options::overwrite_existing);
  fs::copy_file(fake_svn(), temp.path() / L"velmo-app-tool.exe");
  ScopedEnv path(L"PATH", temp.path().wstring());
  auto found = find_program("velmo-app-tool");
  std::error_code ignored;
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(same_file(*found, beside_app)) << *found;
  fs::remove(beside_app, ignored);
}

TEST(WindowsSearch, SystemFoldersAreSearched) {
  // With PATH unset, cmd is still found in the folder GetSystemDirectoryW names.
  ScopedEnv path(L"PATH", std::nullopt);
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  auto found = find_program("cmd");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(same_file(*found, fs::path(system) / L"cmd.exe")) << *found;
}

// The tool sits only in the current folder. Neither find_program nor output_with_timeout may use
// it, and both report it as not found.
TEST(WindowsSearch, NeverTheCurrentFolder) {
  TempFolder temp;
  fs::copy_file(fake_svn(), temp.path() / L"velmo-cwd-tool.exe");
  auto previous = fs::current_path();
  fs::current_path(temp.path());
  ScopedEnv path(L"PATH", L"C:\\velmo-no-such-folder");
  EXPECT_FALSE(find_program("velmo-cwd-tool").has_value());
  auto run = output_with_timeout(ChildSpec{"velmo-cwd-tool", {}, {}, std::nullopt, std::nullopt}, 10s);
  // The current folder is restored before the asserts, so a failing ASSERT cannot leave it changed
  // for later tests.
  fs::current_path(previous);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().kind, RunFailureKind::not_found);
  EXPECT_EQ(run.error().text, "program not found");
}

TEST(WindowsSearch, NamesWithAFolderAreNotSearched) {
  // A name holding either separator, or an empty name, is not searched for at all.
  EXPECT_FALSE(find_program("bin\\cmd").has_value());
  EXPECT_FALSE(find_program("bin/cmd").has_value());
  EXPECT_FALSE(find_program("").has_value());
}

TEST(WindowsTool, StartsTheToolWithThePathAsOneArgumentAndDoesNotWait) {
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  ScopedEnv record_env(L"FAKE_SVN_RECORD", record.wstring());
  // The fake sleeps for 4000 ms. spawn_detached returning within 2 s shows it does not wait for
  // the child.
  ScopedEnv sleep_env(L"FAKE_SVN_SLEEP_MS", L"4000");
  const std::string file = "C:\\my files\\a & b \"%PATH%\" ^ ñ.txt";
  auto begin = std::chrono::steady_clock::now();
  auto started = spawn_detached(utf8_from_path(fake_svn()), {file});
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  ASSERT_TRUE(started.has_value()) << started.error();
  // The record appears only once the detached child has run. The file name, with its blanks, &,
  // quotes, %PATH% and ^, must arrive as one unchanged argument.
  ASSERT_TRUE(windows_test::wait_for_file(record, 10s));
  EXPECT_EQ(split_nul(read_bytes(record)), std::vector<std::string>{file});
}

TEST(WindowsTool, FindsABareToolName) {
  TempFolder temp;
  fs::copy_file(fake_svn(), temp.path() / L"velmo-editor.exe");
  fs::path record = temp.path() / L"record";
  ScopedEnv record_env(L"FAKE_SVN_RECORD", record.wstring());
  ScopedEnv path(L"PATH", temp.path().wstring());
  // A bare tool name is resolved through PATH, as find_program resolves it.
  auto started = spawn_detached("velmo-editor", {"C:\\wc\\readme.txt"});
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(windows_test::wait_for_file(record, 10s));
  EXPECT_EQ(split_nul(read_bytes(record)), std::vector<std::string>{"C:\\wc\\readme.txt"});
}

TEST(WindowsTool, RefusesBatchFiles) {
  TempFolder temp;
  fs::path marker = temp.path() / L"ran";
  // Each batch file would write the marker if cmd.exe ran it.
  for (const wchar_t* name : {L"tool.bat", L"TOOL.CMD", L"Tool.Bat"}) {
    std::ofstream(temp.path() / name) << "@echo ran > \"" << utf8_from_path(marker) << "\"\r\n";
  }
  ScopedEnv path(L"PATH", temp.path().wstring());
  // The refused forms are full paths in either letter case, a name with a trailing dot, a name
  // with trailing blanks, and bare names found on PATH.
  for (const std::string& tool :
       {utf8_from_path(temp.path() / L"tool.bat"), utf8_from_path(temp.path() / L"TOOL.CMD"),
        utf8_from_path(temp.path() / L"tool.bat."), utf8_from_path(temp.path() / L"tool.bat  "),
        std::string("Tool.Bat"), std::string("tool.cmd")}) {
    auto started = spawn_detached(tool, {"a&calc.exe"});
    ASSERT_FALSE(started.has_value()) << tool;
    EXPECT_NE(started.error().find("cmd.exe"), std::string::npos) << started.error();
  }
  // This short wait gives any wrongly started batch file time to write the marker before its
  // absence is checked.
  Sleep(300);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(WindowsTool, StartFailures) {
  // An empty value and a value ending in either separator have no file name part.
  EXPECT_EQ(spawn_detached("", {"x"}).error(), "program path has no file name");
  EXPECT_EQ(spawn_detached("C:\\tools\\", {"x"}).error(), "program path has no file name");
  EXPECT_EQ(spawn_detached("C:/tools/", {"x"}).error(), "program path has no file name");
  // The whole value is one program name: blanks never split off options.
  EXPECT_EQ(spawn_detached("velmo-editor --wait", {"x"}).error(), "program not found");
  // A path into a missing folder fails at start, and its error carries the OS code.
  auto missing = spawn_detached("C:\\velmo-no-such-folder\\tool.exe", {"x"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find(" (os error "), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace velmo::os
