#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tree.hpp"
#include "wp/plan_json.hpp"
#include "wp/sync.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;
namespace fs = std::filesystem;

TEST(WpSyncPlan, SameFilesAndBytesGiveThreeEmptyLists) {
  TempFolder dir;
  const std::map<std::string, std::string> files = {{"hello.php", "<?php"}, {"vendor/autoload.php", "<?php //"}};
  velmo::test::write_tree(dir / "plugin", files);
  velmo::test::write_tree(dir / "trunk", files);
  velmo::test::write_file(dir / "trunk/.svn/wc.db", "metadata");
  fs::last_write_time(dir / "trunk/hello.php", fs::file_time_type::clock::now() - std::chrono::hours(24));
  EXPECT_EQ(wp_sync_plan((dir / "plugin").string(), (dir / "trunk").string()), SyncPlan{});
}

TEST(WpSyncPlan, SplitsIntoAddedModifiedAndDeleted) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"hello.php", "<?php echo 1;"},
                                           {"readme.txt", "same"},
                                           {"B.txt", "new"},
                                           {"images/logo@2x.png", "png"},
                                           {"vendor/lib.php", "longer now"},
                                           // Saved with a byte-order mark, which is no part of the first rule.
                                           {".distignore", "\xEF\xBB\xBFtests\n"},
                                           {"tests/a.php", "not shipped"},
                                           {".github/workflows/x.yml", "ci"}});
  velmo::test::write_tree(dir / "trunk", {{"hello.php", "<?php echo 2;"},
                                          {"readme.txt", "same"},
                                          {"vendor/lib.php", "short"},
                                          {".distignore", "tests\n"},
                                          {"tests/a.php", "not shipped"},
                                          {"old/gone.php", ""},
                                          {".github/workflows/x.yml", "ci"}});
  const auto plan = wp_sync_plan((dir / "plugin").string(), (dir / "trunk").string());
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(sync_plan_to_json(*plan),
            R"({"added":["B.txt","images/logo@2x.png"],"modified":["hello.php","vendor/lib.php"],)"
            R"("deleted":[".distignore",".github/workflows/x.yml","old/gone.php","tests/a.php"]})");
}

TEST(WpSyncPlan, FailsOnAMissingTrunkOrAnUnreadablePluginFolder) {
  TempFolder dir;
  velmo::test::write_tree(dir / "trunk", {{"a", ""}});
  const std::string trunk = (dir / "trunk").string();
  const std::string missing = (dir / "missing").string();
  EXPECT_EQ(wp_sync_plan(dir.path().string(), missing).error(),
            missing + " no existe. ¿Se descargó trunk en el checkout?");
  EXPECT_EQ(wp_sync_plan(missing, trunk).error(),
            "No se pudo leer " + missing + ": No such file or directory (os error 2)");
  // A path cut short at U+0000 would name another folder.
  const std::string cut = trunk + std::string("\0/x", 3);
  EXPECT_EQ(wp_sync_plan(dir.path().string(), cut).error(), "Ruta rechazada: " + cut);
  EXPECT_EQ(wp_sync_plan(cut, trunk).error(), "Ruta rechazada: " + cut);
}

TEST(IsModified, BySizeThenByteForByte) {
  TempFolder dir;
  velmo::test::write_tree(dir / "a",
                          {{"same", "abcdef"}, {"byte", "abcdef"}, {"size", "abc"}, {"only-a", "x"}, {"empty", ""}});
  velmo::test::write_tree(dir / "b", {{"same", "abcdef"}, {"byte", "abcdeF"}, {"size", "abcd"}, {"empty", ""}});
  const std::string big(300 * 1024, 'q');
  velmo::test::write_file(dir / "a/big", big);
  velmo::test::write_file(dir / "b/big", std::string(big).replace(200 * 1024, 1, "r"));
  velmo::test::write_file(dir / "a/big-same", big);
  velmo::test::write_file(dir / "b/big-same", big);
  const std::pair<const char*, bool> cases[] = {{"same", false},  {"byte", true}, {"size", true},     {"only-a", true},
                                                {"empty", false}, {"big", true},  {"big-same", false}};
  for (const auto& [path, modified] : cases) EXPECT_EQ(is_modified(dir / "a", dir / "b", path), modified) << path;
}

// A named pipe or a device has no bytes to compare: reading one would wait for a writer or never
// end, so the call would never be answered. Such a file counts as modified.
TEST(IsModified, APipeOrADeviceIsModifiedWithoutBeingRead) {
  TempFolder dir;
  velmo::test::write_tree(dir / "a", {{"keep", ""}});
  velmo::test::write_tree(dir / "b", {{"keep", ""}});
  for (const char* side : {"a", "b"}) ASSERT_EQ(::mkfifo((dir / side / "pipe").c_str(), 0600), 0);
  velmo::test::make_link("/dev/zero", dir / "a/zero");
  velmo::test::make_link("/dev/zero", dir / "b/zero");
  for (const char* path : {"pipe", "zero"}) EXPECT_TRUE(is_modified(dir / "a", dir / "b", path)) << path;
  const auto plan = wp_sync_plan((dir / "a").string(), (dir / "b").string());
  ASSERT_TRUE(plan.has_value()) << plan.error();
  // Neither can ship, so the plan leaves both out: not modified, and not deleted from trunk either.
  EXPECT_EQ(*plan, SyncPlan{});
}

// What cannot ship is in no list of the plan: not added, and what trunk holds at its path (or
// below a linked folder) is not deleted either; links inside the folder are planned as files.
TEST(WpSyncPlan, LeavesOutWhatCannotShip) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"hello.php", "<?php"}, {"inc/a.php", "a"}});
  velmo::test::write_tree(dir / "home", {{".ssh/id_rsa", "PRIVATE KEY"}, {"dir/x.php", "x"}});
  velmo::test::make_link(dir / "home/.ssh/id_rsa", dir / "plugin/key.txt");
  velmo::test::make_link(dir / "home/dir", dir / "plugin/linked-dir");
  velmo::test::make_link("inc", dir / "plugin/includes");
  velmo::test::make_socket(dir / "plugin/app.sock");
  velmo::test::write_tree(
      dir / "trunk",
      {{"hello.php", "<?php"}, {"key.txt", "old key"}, {"linked-dir/x.php", "x"}, {"linked-dir.php", "gone"}});
  EXPECT_EQ(wp_sync_plan((dir / "plugin").string(), (dir / "trunk").string()),
            (SyncPlan{{"inc/a.php", "includes/a.php"}, {}, {"linked-dir.php"}}));
}

// A file name svn cannot take never enters a plan: not added, and a trunk file read under the
// same name is not deleted either.
TEST(WpSyncPlan, LeavesOutNamesSvnCannotTake) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"hello.php", "<?php"},
                                           {"bad\xff.txt", "latin-1"},
                                           {"caf\xe9/inner.php", "x"},
                                           {"tab\there.txt", "t"},
                                           {"del\x7f.txt", "d"},
                                           {"café.txt", "utf-8"}});
  velmo::test::write_tree(dir / "trunk", {{"hello.php", "<?php"}, {"bad\xfe.txt", "old"}, {"gone.txt", "g"}});
  EXPECT_EQ(wp_sync_plan((dir / "plugin").string(), (dir / "trunk").string()),
            (SyncPlan{{"café.txt"}, {}, {"gone.txt"}}));
}

}  // namespace
