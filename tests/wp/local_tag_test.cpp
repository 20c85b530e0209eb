/*
 * Checks wp_drop_local_tag, which takes a working copy folder and a tag name and either removes
 * that working copy's tags/<tag> folder, returning its path, or returns an error text. Each test
 * builds a tree on disk, calls it, and compares the disk and the error text. A refusal must leave
 * the disk exactly as it was, which a snapshot taken before and after shows.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tree.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;
namespace fs = std::filesystem;

TEST(WpDropLocalTag, RemovesTheWholeTagFolderAndKeepsTags) {
  TempFolder dir;
  // The empty folder and the nested vendor files inside 1.0 must go with it, while the sibling
  // 2.0-beta must survive.
  velmo::test::write_tree(dir / "wc/tags", {{"1.0/hello.php", ""},
                                            {"1.0/vendor/composer/installed.json", "{}"},
                                            {"1.0/empty/", ""},
                                            {"2.0-beta/readme.txt", ""}});
  const auto removed = wp_drop_local_tag((dir / "wc").string(), "1.0");
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(*removed, (dir / "wc/tags/1.0").string());
  EXPECT_FALSE(fs::exists(dir / "wc/tags/1.0"));
  EXPECT_TRUE(fs::exists(dir / "wc/tags/2.0-beta/readme.txt"));
  // Dropping the last tag still leaves tags itself in place as an empty folder, as the next line
  // checks.
  EXPECT_EQ(wp_drop_local_tag((dir / "wc").string(), "2.0-beta"), (dir / "wc/tags/2.0-beta").string());
  EXPECT_TRUE(fs::is_directory(dir / "wc/tags"));
}

TEST(WpDropLocalTag, RefusesTagsThatLeadOutOfTags) {
  TempFolder dir;
  velmo::test::write_tree(dir / "wc/tags", {{"1.0/a", ""}, {".hidden/a", ""}});
  const auto before = velmo::test::snapshot(dir.path());
  // Each name is either no plain single folder name (empty, a dot entry, hidden, a separator of
  // either kind, a drive prefix) or carries text after a NUL byte, as "1.0\0/.." does, which a C
  // string would read as just "1.0".
  for (const std::string& tag :
       std::vector<std::string>{"", ".", "..", ".hidden", "a/b", "a\\b", "C:", "../tags", std::string("\0", 1),
                                std::string("\0x", 2), std::string("1.0\0/..", 7)}) {
    EXPECT_EQ(wp_drop_local_tag((dir / "wc").string(), tag).error(), "Etiqueta rechazada: " + tag) << tag;
  }
  // A NUL in the working copy path is refused as a path rather than as a tag.
  const std::string wc_with_nul = (dir / "wc").string() + std::string("\0", 1);
  EXPECT_EQ(wp_drop_local_tag(wc_with_nul, "1.0").error(), "Ruta rechazada: " + wc_with_nul);
  EXPECT_SAME_TREE(velmo::test::snapshot(dir.path()), before);
}

TEST(WpDropLocalTag, ATagThatIsNoFolderIsNamedWithoutAFinalPeriod) {
  TempFolder dir;
  velmo::test::write_tree(dir / "wc", {{"tags/file-tag", ""}, {"trunk/", ""}});
  EXPECT_EQ(wp_drop_local_tag((dir / "wc").string(), "file-tag").error(),
            (dir / "wc/tags/file-tag").string() + " no es una carpeta");
  // A working copy that does not exist gives the same error, naming tags/1.0 below it.
  EXPECT_EQ(wp_drop_local_tag((dir / "other").string(), "1.0").error(),
            (dir / "other/tags/1.0").string() + " no es una carpeta");
}

TEST(WpDropLocalTag, NeverFollowsALink) {
  TempFolder dir;
  velmo::test::write_tree(dir / "outside", {{"precious.txt", "keep"}});
  velmo::test::write_tree(dir / "wc/tags", {{"1.0/a.txt", ""}});
  // There are three links: one inside the tag 1.0, one that is the tag 2.0 itself, and wc2/tags,
  // which leads to the real tags folder.
  velmo::test::make_link(dir / "outside", dir / "wc/tags/1.0/vendor");
  velmo::test::make_link(dir / "outside", dir / "wc/tags/2.0");
  velmo::test::write_tree(dir / "wc2", {});
  velmo::test::make_link(dir / "wc/tags", dir / "wc2/tags");

  // Both are refused as tags, whether the link is the tag itself or the tags folder that holds it.
  EXPECT_EQ(wp_drop_local_tag((dir / "wc").string(), "2.0").error(), "Etiqueta rechazada: 2.0");
  EXPECT_EQ(wp_drop_local_tag((dir / "wc2").string(), "1.0").error(), "Etiqueta rechazada: 1.0");
  EXPECT_TRUE(fs::exists(dir / "wc/tags/1.0/a.txt"));
  EXPECT_EQ(wp_drop_local_tag((dir / "wc").string(), "1.0"), (dir / "wc/tags/1.0").string());
  EXPECT_FALSE(fs::exists(dir / "wc/tags/1.0"));
  // The link inside 1.0 went as a link, so the folder it led to keeps its file.
  EXPECT_EQ(velmo::test::read_file_bytes(dir / "outside/precious.txt"), "keep");
}

}  // namespace
