/*
 * Checks the file listing and filtering that decide what a release contains. walk_files lists
 * every file below a root as UTF-8 paths sorted bytewise; walk_plugin_files also sorts links and
 * special entries into followed files or UnshippableEntry records; shippable_files applies the
 * always-excluded names and the .distignore rules to that walk. The rule helpers
 * is_always_excluded, distignore_rules and distignore_matches are checked separately against
 * tables of inputs. Each test builds its tree in a fresh TempFolder with write_tree, where a key
 * ending in "/" gives a folder. Failures come back as text holding the path and the system
 * message.
 */
#include "wp/file_set.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tree.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;
using Files = std::vector<std::string>;

// Bytewise order puts "B.php" before "a.php" and "ñ.txt" after "z.txt", since the multi-byte UTF-8
// of ñ compares above any ASCII letter; the empty folder "empty/deeper/" adds no entry.
TEST(WalkFiles, ListsEveryFileBelowTheRootSortedBytewise) {
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{"a.php", ""},
                                       {"B.php", ""},
                                       {"vendor/autoload.php", ""},
                                       {"vendor/composer/installed.json", ""},
                                       {"assets/banner-1544x500.png", ""},
                                       {"images/logo@2x.png", ""},
                                       {"empty/deeper/", ""},
                                       {"ñ.txt", ""},
                                       {"z.txt", ""}});
  EXPECT_EQ(walk_files(dir.path().string()),
            (Files{"B.php", "a.php", "assets/banner-1544x500.png", "images/logo@2x.png", "vendor/autoload.php",
                   "vendor/composer/installed.json", "z.txt", "ñ.txt"}));
}

// Names are listed as UTF-8 texts: bytes that are not UTF-8 read as U+FFFD, in files and folders.
TEST(WalkFiles, NamesThatAreNotUtf8AreListedWithTheReplacementCharacter) {
  TempFolder dir;
  // The second name makes a folder, so the replacement is checked on a folder component as well as
  // on a file name.
  velmo::test::write_tree(dir.path(), {{"caf\xE9.txt", ""}, {"sub\xFF/a.txt", ""}});
  EXPECT_EQ(walk_files(dir.path().string()), (Files{"caf\uFFFD.txt", "sub\uFFFD/a.txt"}));
}

TEST(WalkFiles, NeverListsOrEntersSvn) {
  TempFolder dir;
  // ".svn" is dropped at the root, in a subfolder and even when it is a plain file, so nothing
  // under or named .svn reaches the list.
  velmo::test::write_tree(dir.path(),
                          {{".svn/wc.db", ""}, {"sub/.svn/entries", ""}, {"other/.svn", "a file"}, {"keep.txt", ""}});
  EXPECT_EQ(walk_files(dir.path().string()), (Files{"keep.txt"}));
}

TEST(WalkFiles, ARootInsideSvnIsWalkedNormally) {
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{".svn/pristine/ab/file.txt", ""}});
  // The exclusion looks only at components below the root, so a root whose own name is .svn is
  // listed normally.
  EXPECT_EQ(walk_files((dir / ".svn").string()), (Files{"pristine/ab/file.txt"}));
}

TEST(WalkFiles, OnlyEmptyFoldersGiveAnEmptyList) {
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{"a/", ""}, {"b/c/", ""}});
  EXPECT_EQ(walk_files(dir.path().string()), Files{});
}

TEST(WalkFiles, AMissingRootOrAFileRootCannotBeRead) {
  TempFolder dir;
  velmo::test::write_file(dir / "file.txt", "x");
  const std::string missing = (dir / "missing").string();
  // The message ends with the system text and its error number, 2 for a missing path and 20 for a
  // root that is a file.
  EXPECT_EQ(walk_files(missing).error(), "No se pudo leer " + missing + ": No such file or directory (os error 2)");
  const std::string file = (dir / "file.txt").string();
  EXPECT_EQ(walk_files(file).error(), "No se pudo leer " + file + ": Not a directory (os error 20)");
}

TEST(WalkFiles, AnUnreadableSubfolderEndsTheWalk) {
  // Root can read a folder whose permissions are none, so the expected error would not occur and
  // the test is skipped.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{"a.txt", ""}, {"locked/b.txt", ""}});
  // With every permission removed the subfolder cannot be listed, and the call returns that error
  // instead of a partial list holding a.txt.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
  EXPECT_EQ(walk_files(dir.path().string()).error(),
            "No se pudo leer " + (dir / "locked").string() + ": Permission denied (os error 13)");
}

TEST(WalkFiles, FollowsLinksToFoldersAndListsOtherLinksAsFiles) {
  TempFolder dir;
  velmo::test::write_tree(dir.path() / "elsewhere", {{"lib.php", ""}});
  velmo::test::write_tree(dir.path() / "plugin", {{"main.php", ""}});
  velmo::test::make_link(dir / "elsewhere", dir / "plugin/shared");
  velmo::test::make_link(dir / "nowhere", dir / "plugin/dangling");
  // shared/lib.php is listed under the link's own name, not under elsewhere; the dangling link has
  // no target to enter and is listed as a file.
  EXPECT_EQ(walk_files((dir / "plugin").string()), (Files{"dangling", "main.php", "shared/lib.php"}));
}

TEST(WalkFiles, ALinkBackUpTheTreeIsNotEnteredAgain) {
  TempFolder dir;
  velmo::test::write_tree(dir.path() / "plugin", {{"main.php", ""}, {"src/a.php", ""}});
  // An absolute link back to plugin, ".." from src and "." at the root all lead to folders already
  // being walked; none is entered or listed, so each real file appears once.
  velmo::test::make_link(dir / "plugin", dir / "plugin/src/loop");
  velmo::test::make_link("..", dir / "plugin/src/up");
  velmo::test::make_link(".", dir / "plugin/self");
  EXPECT_EQ(walk_files((dir / "plugin").string()), (Files{"main.php", "src/a.php"}));
}

// Links that resolve inside the plugin are followed and listed under the link path, such as
// inner/inc.php; links out, dangling links, link loops, sockets, fifos and devices become
// unshippable entries with a kind and a detail.
TEST(WalkPluginFiles, FollowsLinksOnlyInsideAndSortsOutWhatCannotShip) {
  using Kind = UnshippableEntry::Kind;
  TempFolder dir;
  const auto plugin = dir / "plugin";
  velmo::test::write_tree(plugin, {{"main.php", ""}, {"lib/inc.php", ""}});
  velmo::test::write_tree(dir / "home", {{".ssh/id_rsa", "PRIVATE KEY"}, {"dir/secret.txt", "secret"}});
  velmo::test::make_link(dir / "home/.ssh/id_rsa", plugin / "key.txt");
  velmo::test::make_link(dir / "home/dir", plugin / "linked-dir");
  velmo::test::make_link("..", plugin / "up");
  velmo::test::make_link("lib", plugin / "inner");
  velmo::test::make_link("../main.php", plugin / "lib/main-again.php");
  // The target steps through inner, a link inside, and then out through linked-dir, so it is
  // judged by where it finally resolves and reported as an outside link.
  velmo::test::make_link("inner/../linked-dir/secret.txt", plugin / "via-inner.txt");
  velmo::test::make_link(dir / "nowhere", plugin / "dangling");
  velmo::test::make_link("loop-b", plugin / "loop-a");
  velmo::test::make_link("loop-a", plugin / "loop-b");
  velmo::test::make_socket(plugin / "app.sock");
  ASSERT_EQ(::mkfifo((plugin / "pipe").c_str(), 0600), 0);
  // mknod of a character device can fail without privileges, so the device entry is expected only
  // when it was made.
  const bool device = ::mknod((plugin / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const std::string home = std::filesystem::canonical(dir / "home").string();
  const std::string loop = "Too many levels of symbolic links (os error 40)";

  const auto walked = walk_plugin_files(plugin.string());
  ASSERT_TRUE(walked.has_value()) << walked.error();
  EXPECT_EQ(walked->files,
            (Files{"inner/inc.php", "inner/main-again.php", "lib/inc.php", "lib/main-again.php", "main.php"}));
  // Entries come sorted by path; the detail is the canonical target for an outside link, the
  // system message for a broken link, and empty for the other kinds.
  std::vector<UnshippableEntry> odd = {
      {"app.sock", Kind::socket, ""},
      {"dangling", Kind::broken_link, "No such file or directory (os error 2)"},
      {"key.txt", Kind::outside_link, home + "/.ssh/id_rsa"},
      {"linked-dir", Kind::outside_link, home + "/dir"},
      {"loop-a", Kind::broken_link, loop},
      {"loop-b", Kind::broken_link, loop},
  };
  // Pushed in path order ("null", "pipe", "up", "via-inner.txt") so the expected list stays sorted
  // whether or not the device exists.
  if (device) odd.push_back({"null", Kind::device, ""});
  odd.push_back({"pipe", Kind::fifo, ""});
  odd.push_back({"up", Kind::outside_link, std::filesystem::canonical(dir.path()).string()});
  odd.push_back({"via-inner.txt", Kind::outside_link, home + "/dir/secret.txt"});
  EXPECT_EQ(walked->unshippable, odd);
}

// An unshippable entry that the names or the rules remove is no concern: git's own socket in
// ".git" or a link that ".distignore" leaves behind.
TEST(ShippableFiles, KeepsOnlyTheUnshippableEntriesThatWouldShip) {
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{"main.php", ""}, {".git/HEAD", ""}});
  velmo::test::make_socket(dir / ".git/fsmonitor--daemon.ipc");
  velmo::test::make_link("/nowhere", dir / "build/cache");
  velmo::test::make_link("/etc/hostname", dir / "hostname");
  // The rule "build" removes the dangling link under build and the always-excluded ".git" removes
  // the socket, so only hostname, a link out, is left to report.
  const auto shipped = shippable_files(dir.path().string(), "build\n");
  ASSERT_TRUE(shipped.has_value()) << shipped.error();
  EXPECT_EQ(shipped->files, Files{"main.php"});
  ASSERT_EQ(shipped->unshippable.size(), 1u);
  EXPECT_EQ(shipped->unshippable[0].path, "hostname");
  EXPECT_EQ(shipped->unshippable[0].kind, UnshippableEntry::Kind::outside_link);
}

TEST(AlwaysExcluded, ComparesWholeComponentsCaseSensitively) {
  const std::pair<const char*, bool> cases[] = {
      {".git", true},           {".git/config", true},   {"a/.github/workflows/x.yml", true},
      {".DS_Store", true},      {"a/.distignore", true}, {".wordpress-org/banner.png", true},
      {"x/.svn/entries", true}, {".gitignore", false},   {".Svn", false},
      {"x.git", false},         {"a/.githubx/y", false}, {"main.php", false},
  };
  // Matching is on whole components and case-sensitive: ".gitignore", "x.git", "a/.githubx" and
  // ".Svn" are all kept.
  for (const auto& [path, excluded] : cases) EXPECT_EQ(is_always_excluded(path), excluded) << path;
}

TEST(DistignoreRules, TrimsSkipsCommentsAndStripsSlashes) {
  // Lines are trimmed, non-breaking and ideographic spaces included, then blank and "#" lines
  // skipped, then outer slashes stripped; so "/#tmp" is no comment and gives "#tmp", "///" strips
  // to nothing and is dropped, duplicates stay, and only a "\r" at an end is trimmed.
  const std::pair<const char*, Files> cases[] = {
      {"  # build\n/dist/\r\n*.log\n\n", {"dist", "*.log"}},
      {"  /build/  ", {"build"}},
      {"# notes\n///\n", {}},
      {"/#tmp", {"#tmp"}},
      {"", {}},
      {"a\nb\na", {"a", "b", "a"}},
      {"\u00A0node_modules\u3000\n", {"node_modules"}},
      {"x\ry\n", {"x\ry"}},
  };
  for (const auto& [text, rules] : cases) EXPECT_EQ(distignore_rules(text), rules) << text;
}

TEST(DistignoreMatches, EqualityPrefixOrAComponentGlob) {
  struct Case {
    Files rules;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {{"tests"}, "tests/a.php", true},
      {{"tests"}, "src/tests/b.php", true},
      {{"tests"}, "tests", true},
      {{"tests"}, "tests2/c.php", false},
      {{"src/*.js"}, "src/app.js", false},
      {{"src/tests"}, "src/tests/x.php", true},
      {{"src/tests"}, "a/src/tests/x.php", false},
      {{"*.map"}, "js/app.js.map", true},
      {{"*.map"}, "maps.map/readme.txt", true},
      {{"*.map"}, "js/app.map.js", false},
      {{"vendor"}, "vendor/x.php", true},
      {{"vendor"}, "src/vendor/y.php", true},
      {{"node_modules", ".github"}, ".github/workflows/x.yml", true},
      {{}, "anything", false},
  };
  for (const auto& c : cases) EXPECT_EQ(distignore_matches(c.rules, c.path), c.match) << c.path;
}

TEST(ShippableFiles, DropsAlwaysExcludedNamesAndRuleMatches) {
  TempFolder dir;
  velmo::test::write_tree(dir.path(), {{"my-plugin.php", ""},
                                       {".distignore", "tests\n*.map\n"},
                                       {".github/workflows/x.yml", ""},
                                       {".gitignore", ""},
                                       {".DS_Store", ""},
                                       {"tests/a.php", ""},
                                       {"tests2/c.php", ""},
                                       {"js/app.js", ""},
                                       {"js/app.js.map", ""},
                                       {"vendor/autoload.php", ""}});
  // ".gitignore" ships because only exact names are always excluded, and "tests2" survives the
  // "tests" rule because matching is per component.
  EXPECT_EQ(shippable_files(dir.path().string(), "tests\n*.map\n").value().files,
            (Files{".gitignore", "js/app.js", "my-plugin.php", "tests2/c.php", "vendor/autoload.php"}));
  // An empty rule text and a missing .distignore give the same result, files and unshippable
  // entries alike.
  EXPECT_EQ(shippable_files(dir.path().string(), ""), shippable_files(dir.path().string(), std::nullopt));
  EXPECT_EQ(shippable_files((dir / "nope").string(), std::nullopt).error(),
            "No se pudo leer " + (dir / "nope").string() + ": No such file or directory (os error 2)");
}

}  // namespace
