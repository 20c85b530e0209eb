// The svn runner on Windows: the shipped svn.exe under the resource folder, the search for a bare
// "svn", the password on standard input, crash exit codes and the deadline, against the fake svn.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "svn/changes.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"
#include "svn/tree_ops.hpp"
#include "windows_test_support.hpp"

namespace velmo::svn {
namespace {

using namespace std::chrono_literals;
namespace fs = windows_test::fs;
using os::utf8_from_path;
using windows_test::fake_svn;
using windows_test::read_bytes;
using windows_test::ScopedEnv;
using windows_test::split_nul;
using windows_test::TempFolder;

class WindowsRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::forget_resource_svn();
    svn_set_credentials("", "");
  }
  void TearDown() override {
    testing::clear_runner_overrides();
    testing::forget_resource_svn();
    svn_set_credentials("", "");
  }
  // A resource folder holding resources\svn\bin\svn.exe (the fake), registered as the shipped svn.
  fs::path ship_fake_svn(const wchar_t* app_folder = L"Velmo") {
    fs::path root = resources_.path() / app_folder;
    fs::path bin = root / L"resources" / L"svn" / L"bin";
    fs::create_directories(bin);
    fs::copy_file(fake_svn(), bin / L"svn.exe");
    register_resource_svn(utf8_from_path(root));
    return bin / L"svn.exe";
  }
  void fake_env(std::vector<std::pair<std::string, std::optional<std::string>>> env,
                std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
    testing::set_runner_overrides({std::nullopt, deadline, std::move(env)});
  }
  TempFolder resources_;
  ScopedEnv no_path_{L"PATH", L"C:\\velmo-no-such-folder"};
};

// The candidate list holds the registered shipped svn.exe first and the bare name "svn" second.
// svn_check answers with the fake's output without its line end, so "1.14.2\r\n" comes back as
// "1.14.2".
TEST_F(WindowsRunner, TheShippedSvnExeComesFirst) {
  fs::path shipped = ship_fake_svn();
  auto candidates = svn_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_TRUE(fs::equivalent(os::path_from_utf8(candidates[0]), shipped)) << candidates[0];
  EXPECT_EQ(candidates[1], "svn");
  fake_env({{"FAKE_SVN_OUT", "1.14.2\r\n"}});
  EXPECT_EQ(svn_check().value_or("failed"), "1.14.2");
}

// The app folder's name has accented and non-Latin characters, so finding and starting the shipped
// svn.exe must keep the path intact through its UTF-8 form.
TEST_F(WindowsRunner, AShippedSvnUnderANonAsciiFolderIsFound) {
  fs::path shipped = ship_fake_svn(L"Programas de Jos\u00e9 \u65e5\u672c");
  auto candidates = svn_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_TRUE(fs::equivalent(os::path_from_utf8(candidates[0]), shipped));
  fake_env({{"FAKE_SVN_OUT", "1.14.2\n"}});
  EXPECT_EQ(svn_check().value_or("failed"), "1.14.2");
}

// The shipped svn.exe is removed, so the run falls back to the bare "svn" found on PATH. That copy
// answers 1.14.3, which tells its answer apart from the shipped one's 1.14.2.
TEST_F(WindowsRunner, BareSvnIsFoundOnPathWhenTheShippedOneIsGone) {
  fs::path shipped = ship_fake_svn();
  fs::remove(shipped);
  TempFolder on_path;
  fs::copy_file(fake_svn(), on_path.path() / L"svn.exe");
  ScopedEnv path(L"PATH", on_path.path().wstring());
  fake_env({{"FAKE_SVN_OUT", "1.14.3\n"}});
  EXPECT_EQ(svn_check().value_or("failed"), "1.14.3");
}

// The shipped file exists but cannot start. The run ends with an error that carries the OS code,
// and it does not go on to the working copy on PATH, which would have answered 1.14.3.
TEST_F(WindowsRunner, AShippedSvnThatCannotStartEndsTheRun) {
  fs::path shipped = ship_fake_svn();
  std::ofstream(shipped, std::ios::trunc) << "not a program";
  TempFolder on_path;
  fs::copy_file(fake_svn(), on_path.path() / L"svn.exe");
  ScopedEnv path(L"PATH", on_path.path().wstring());
  fake_env({{"FAKE_SVN_OUT", "1.14.3\n"}});
  auto version = svn_check();
  ASSERT_FALSE(version.has_value());
  EXPECT_TRUE(version.error().starts_with("No se pudo ejecutar 'svn' (")) << version.error();
  EXPECT_TRUE(version.error().ends_with(" (os error 193)).")) << version.error();
}

// With no shipped svn and PATH pointing at a missing folder, a call with only options such as
// --version gets the text that suggests installing. A subcommand call such as auth gets the
// shorter text.
TEST_F(WindowsRunner, NoSvnAnywhere) {
  EXPECT_EQ(run_svn_text({.options = {"--version"}}).error(),
            "No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo).");
  EXPECT_EQ(run_svn_text({.subcommand = "auth", .c_locale = true}).error(), "No se encontró el ejecutable 'svn'.");
}

// The exit code 3221225477 does not fit a signed 32-bit value. Read as signed it is 3221225477 −
// 4294967296 = −1073741819, the number in the text. Standard error holds only a line end here, so
// the error falls back to the generic text with the code.
TEST_F(WindowsRunner, CrashExitCodeIsWrittenAsANegativeNumber) {
  ship_fake_svn();
  fake_env({{"FAKE_SVN_EXIT", "3221225477"}, {"FAKE_SVN_ERR", "\n"}});
  EXPECT_EQ(run_svn_text({.subcommand = "update", .operands = {"C:\\wc"}}).error(), "svn falló (código -1073741819)");
}

// When a failed run wrote something to standard error, that text is the whole error, unchanged,
// including its "\r\n".
TEST_F(WindowsRunner, StandardErrorOfAFailedRunIsPassedOn) {
  ship_fake_svn();
  fake_env({{"FAKE_SVN_EXIT", "1"}, {"FAKE_SVN_ERR", "svn: E155007: 'C:\\x' no es una copia de trabajo\r\n"}});
  EXPECT_EQ(run_svn_text({.subcommand = "update", .operands = {"C:\\x"}}).error(),
            "svn: E155007: 'C:\\x' no es una copia de trabajo\r\n");
}

// The fake writes its arguments NUL-separated to the record file and its standard input to
// "record.stdin". The user name goes on the command line, followed by --password-from-stdin and
// "--", so the operand cannot be read as an option. The password, with its quotes, &, % and
// backslash, reaches only standard input, unchanged and ending in "\n".
TEST_F(WindowsRunner, PasswordTravelsOnStandardInputOnly) {
  ship_fake_svn();
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  fake_env({{"FAKE_SVN_RECORD", utf8_from_path(record)}, {"FAKE_SVN_OUT", "<status/>"}});
  ASSERT_TRUE(svn_set_credentials("ana maría", "p \"&% ñ\\", "svn://h").has_value());
  auto out = run_svn_text({.subcommand = "list", .options = {"--xml"}, .operands = {"svn://h/my wc/logo@2x.png@"}});
  ASSERT_TRUE(out.has_value()) << out.error();
  EXPECT_EQ(*out, "<status/>");
  EXPECT_EQ(split_nul(read_bytes(record)),
            (std::vector<std::string>{"list", "--xml", "--username", "ana maría", "--password-from-stdin", "--",
                                      "svn://h/my wc/logo@2x.png@"}));
  EXPECT_EQ(read_bytes(fs::path(record.wstring() + L".stdin")), "p \"&% ñ\\\n");
}

TEST_F(WindowsRunner, PathsBeyondOneCommandLineGoThroughATargetsFile) {
  ship_fake_svn();
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  fake_env({{"FAKE_SVN_RECORD", utf8_from_path(record)}});
  // About 45,000 characters: more than a Windows command line holds.
  std::vector<std::string> paths;
  std::string listed;
  // Each path in the targets file is written with an "@" appended and ends with a line break.
  for (int i = 0; i < 600; ++i) {
    paths.push_back("C:\\a deep\\folder of the working copy\\holding\\file-" + std::to_string(i) + ".txt");
    listed += paths.back() + "@\n";
  }
  // svn would strip the leading space, and an ANSI code page other than UTF-8 cannot hold the
  // other name: they stay on the command line.
  const std::string outside_code_page = "C:\\wc\\\xe6\x97\xa5.txt";
  // Which names go in the file depends on the ANSI code page. Under UTF-8 the non-ASCII name joins
  // the file; otherwise it stays on the command line after " lead.txt@".
  const bool code_page_is_utf8 = GetACP() == CP_UTF8;
  paths.push_back(" lead.txt");
  paths.push_back(outside_code_page);
  if (code_page_is_utf8) listed += outside_code_page + "@\n";
  auto reverted = svn_revert(paths, std::nullopt);
  ASSERT_TRUE(reverted.has_value()) << reverted.error();
  const auto args = split_nul(read_bytes(record));
  std::vector<std::string> expected_tail = {"--", " lead.txt@"};
  if (!code_page_is_utf8) expected_tail.push_back(outside_code_page + "@");
  // The 3 counts "revert", "--targets" and the targets file's path. After those come "--" and the
  // names that stayed on the command line.
  ASSERT_EQ(args.size(), 3 + expected_tail.size());
  EXPECT_EQ(args[0], "revert");
  EXPECT_EQ(args[1], "--targets");
  EXPECT_EQ(std::vector<std::string>(args.begin() + 3, args.end()), expected_tail);
  EXPECT_EQ(read_bytes(fs::path(record.wstring() + L".targets")), listed);
  // args[2] is the targets file the runner made, and the fake copies it to "record.targets" while
  // it runs.
  EXPECT_FALSE(fs::exists(os::path_from_utf8(args[2])));  // removed after the run
}

// Names outside the ANSI code page cannot go in the targets file (svn reads it in that code page),
// so they stay on the command line; 1,500 of them do not fit there, and nothing runs.
TEST_F(WindowsRunner, TargetsThatFitNeitherTheFileNorTheCommandLineAreRefused) {
  // Under a UTF-8 code page every name goes in the targets file, so the refusal cannot happen and
  // the test is skipped.
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8: every name fits the targets file";
  ship_fake_svn();
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  fake_env({{"FAKE_SVN_RECORD", utf8_from_path(record)}});
  std::vector<std::string> paths;
  // About 29 UTF-16 units each: some 43,000 on the command line.
  for (int i = 0; i < 1500; ++i)
    paths.push_back(
        "C:\\wc\\\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9\\\xe5\x90\x8d\xe5\x89\x8d\xe3\x81\xae\xe9\x95\xb7\xe3\x81\x84-" +
        std::to_string(10000 + i) + ".txt");
  // 1,500 names at about 29 UTF-16 units each is some 43,500 units, over the 32,767 the error text
  // names.
  auto reverted = svn_revert(paths, std::nullopt);
  ASSERT_FALSE(reverted.has_value());
  EXPECT_EQ(reverted.error(),
            "La orden para svn no cabe en una línea de órdenes de Windows (32.767 caracteres como máximo): hay "
            "demasiadas rutas que no se pueden pasar en la lista de rutas. Selecciona menos. No se ha ejecutado nada.");
  // No record file means the fake svn was never started.
  EXPECT_FALSE(fs::exists(record));
}

// svn_create_patch runs svn in the file's folder (so the patch names paths relative to it); a
// folder Windows cannot make a current folder is refused with a text, not a bare code.
TEST_F(WindowsRunner, APatchInAFolderTooLongForACurrentFolderIsRefused) {
  ship_fake_svn();
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  fake_env({{"FAKE_SVN_RECORD", utf8_from_path(record)}, {"FAKE_SVN_OUT", "Index: a.txt\n"}});
  std::wstring folder = temp.path().wstring();
  while (folder.size() < 260) folder += L"\\" + std::wstring(40, L'd');
  folder.resize(260);
  // If the cut lands on a separator, its last character is replaced, so the name does not end with
  // a backslash.
  if (folder.back() == L'\\') folder.back() = L'e';
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / L"a.txt") << "a";
  const std::string out_file = utf8_from_path(temp.path() / L"out.patch");
  auto patch = svn_create_patch(utf8_from_path(fs::path(folder) / L"a.txt"), out_file);
  ASSERT_FALSE(patch.has_value());
  EXPECT_EQ(patch.error(), "Windows no puede usar " + utf8_from_path(fs::path(folder)) +
                               " como carpeta de trabajo de svn: su ruta pasa de 258 caracteres. Muévela a una ruta "
                               "más corta. No se ha ejecutado nada.");
  // Neither svn nor the patch file came into being: the refusal happens before anything runs.
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(os::path_from_utf8(out_file)));
}

// SetUp emptied the credentials, so nothing is written to svn's standard input.
TEST_F(WindowsRunner, WithoutPasswordStandardInputIsEmpty) {
  ship_fake_svn();
  TempFolder temp;
  fs::path record = temp.path() / L"record";
  fake_env({{"FAKE_SVN_RECORD", utf8_from_path(record)}});
  ASSERT_TRUE(run_svn_text({.subcommand = "info", .options = {"--xml"}, .operands = {"C:\\wc@"}}).has_value());
  EXPECT_EQ(read_bytes(fs::path(record.wstring() + L".stdin")), "");
}

TEST_F(WindowsRunner, AQueryPastItsDeadlineIsEnded) {
  ship_fake_svn();
  // The deadline override is 1000 ms and the fake hangs. The error text turns that deadline into
  // "1 segundos", and the 6 s bound leaves room for ending the process.
  fake_env({{"FAKE_SVN_HANG", "1"}}, 1000ms);
  auto begin = std::chrono::steady_clock::now();
  auto out = run_svn_text({.subcommand = "log", .options = {"--xml"}, .operands = {"C:\\wc@"}, .kind = RunKind::query});
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 6s);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(
      out.error(),
      "svn no respondió en 1 segundos y se ha cerrado. ¿Es un objetivo enorme, como la raíz de un repositorio con "
      "miles de carpetas?");
}

TEST_F(WindowsRunner, AnArgumentWithNulIsNotRun) {
  ship_fake_svn();
  // The three-byte std::string keeps the NUL in the argument. The argument is refused before svn
  // is started.
  EXPECT_EQ(run_svn_text({.subcommand = "cat", .operands = {std::string("a\0b", 3)}}).error(),
            "No se pudo ejecutar 'svn' (an argument holds a NUL byte).");
}

}  // namespace
}  // namespace velmo::svn
