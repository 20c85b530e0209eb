// open_in_tool on Windows: the whole setting is the program, the path one argument, batch files
// refused, and the error template around the start failure.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/local_files.hpp"
#include "windows_test_support.hpp"

namespace velmo::commands {
namespace {

using namespace std::chrono_literals;
namespace fs = windows_test::fs;
using os::utf8_from_path;
using windows_test::ScopedEnv;
using windows_test::TempFolder;

// The tool lives in a folder with a blank in its name, and the whole setting is the program. The
// fake starts detached, so the test waits for its record file before checking that the file name,
// with its &, quotes, % and ^, arrived as one argument.
TEST(WindowsOpenInTool, HandsThePathOverAsOneArgument) {
  TempFolder temp;
  fs::path tool = temp.path() / L"Mi Editor" / L"editor.exe";
  fs::create_directories(tool.parent_path());
  fs::copy_file(windows_test::fake_svn(), tool);
  fs::path record = temp.path() / L"record";
  ScopedEnv record_env(L"FAKE_SVN_RECORD", record.wstring());
  const std::string file = "C:\\wc\\a & b\\\"quoted\" 100% ^x.php";
  ASSERT_TRUE(open_in_tool(utf8_from_path(tool), file).has_value());
  ASSERT_TRUE(windows_test::wait_for_file(record, 10s));
  EXPECT_EQ(windows_test::split_nul(windows_test::read_bytes(record)), std::vector<std::string>{file});
}

// The batch file is refused before it runs. The error is the template "No se pudo lanzar
// '<setting>': " followed by the reason from starting the tool.
TEST(WindowsOpenInTool, RefusesABatchFileWithTheReason) {
  TempFolder temp;
  fs::path tool = temp.path() / L"open.cmd";
  std::ofstream(tool) << "@notepad %1\r\n";
  const std::string cmd = utf8_from_path(tool);
  auto opened = open_in_tool(cmd, "C:\\wc\\x&calc.txt");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "No se pudo lanzar '" + cmd +
                                "': batch files (.bat, .cmd) cannot be used as the tool: cmd.exe would interpret "
                                "characters of the file name");
}

TEST(WindowsOpenInTool, StartFailuresUseTheTemplate) {
  // PATH points at a missing folder, so a bare "code --wait" is not found even on a machine with
  // such a tool installed.
  ScopedEnv path(L"PATH", L"C:\\velmo-no-such-folder");
  EXPECT_EQ(open_in_tool("", "C:\\x.txt").error(), "No se pudo lanzar '': program path has no file name");
  EXPECT_EQ(open_in_tool("code --wait", "C:\\x.txt").error(), "No se pudo lanzar 'code --wait': program not found");
  auto missing = open_in_tool("C:\\velmo-no-such-folder\\tool.exe", "C:\\x.txt");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("No se pudo lanzar 'C:\\velmo-no-such-folder\\tool.exe': "));
  // Either of two OS codes is accepted for the missing path.
  EXPECT_TRUE(missing.error().ends_with("(os error 3)") || missing.error().ends_with("(os error 2)"))
      << missing.error();
}

}  // namespace
}  // namespace velmo::commands
