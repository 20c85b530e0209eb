// The trunk sync on Windows: copies are staged in the working copy's administrative folder and
// renamed into place (MoveFileExW), the files they replace and the files to delete renamed aside
// there, and a failure puts every step back.
#include <gtest/gtest.h>

#include <map>

#include "windows_test_support.hpp"
#include "wp/workflow.hpp"

namespace {

namespace fs = std::filesystem;
using velmo::os::utf8_from_path;
using velmo::windows_test::TempFolder;

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Every entry below the root with the bytes of its files.
std::map<std::string, std::string> picture(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out[utf8_from_path(fs::relative(entry.path(), root))] =
        entry.is_directory() ? "folder" : "file: " + read(entry.path());
  }
  return out;
}

TEST(WpSyncApplyWindows, ReplacesByRenameAndUndoesEveryStepOnFailure) {
  TempFolder temp;
  const fs::path wc = temp.path() / L"wc";
  const fs::path trunk = wc / L"trunk";
  const fs::path plugin = temp.path() / L"plugin";
  fs::create_directories(wc / L".svn");
  write(trunk / L"hello.php", "old");
  write(trunk / L"gone.txt", "bye");
  write(plugin / L"hello.php", "new");
  write(plugin / L"new" / L"café.txt", "a");
  const auto before = picture(trunk);

  const auto failed = velmo::wp::wp_sync_apply(utf8_from_path(plugin), utf8_from_path(trunk),
                                               {{"new/café.txt", "missing.txt"}, {"hello.php"}, {"gone.txt"}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().rfind("No se pudo copiar missing.txt: ", 0), 0u) << failed.error();
  EXPECT_EQ(picture(trunk), before);

  const auto done = velmo::wp::wp_sync_apply(utf8_from_path(plugin), utf8_from_path(trunk),
                                             {{"new/café.txt"}, {"hello.php"}, {"gone.txt"}});
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ(
      picture(trunk),
      (std::map<std::string, std::string>{
          {"hello.php", "file: new"}, {"new", "folder"}, {utf8_from_path(fs::path(L"new") / L"café.txt"), "file: a"}}));
}

}  // namespace
