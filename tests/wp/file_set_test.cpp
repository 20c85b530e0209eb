#include "wp/file_set.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "tree.hpp"

namespace {

using namespace velmo::wp;
using wp_test::TempDir;
using Files = std::vector<std::string>;

TEST(WalkFiles, ListsEveryFileBelowTheRootSortedBytewise) {
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"a.php", ""},
                                   {"B.php", ""},
                                   {"vendor/autoload.php", ""},
                                   {"vendor/composer/installed.json", ""},
                                   {"assets/banner-1544x500.png", ""},
                                   {"images/logo@2x.png", ""},
                                   {"empty/deeper/", ""},
                                   {"ñ.txt", ""},
                                   {"z.txt", ""}});
  EXPECT_EQ(walk_files(dir.str()), (Files{"B.php", "a.php", "assets/banner-1544x500.png", "images/logo@2x.png",
                                          "vendor/autoload.php", "vendor/composer/installed.json", "z.txt", "ñ.txt"}));
}

// Names are listed as UTF-8 texts: bytes that are not UTF-8 read as U+FFFD, in files and folders.
TEST(WalkFiles, NamesThatAreNotUtf8AreListedWithTheReplacementCharacter) {
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"caf\xE9.txt", ""}, {"sub\xFF/a.txt", ""}});
  EXPECT_EQ(walk_files(dir.str()), (Files{"caf\uFFFD.txt", "sub\uFFFD/a.txt"}));
}

TEST(WalkFiles, NeverListsOrEntersSvn) {
  TempDir dir;
  wp_test::write_tree(dir.path(),
                      {{".svn/wc.db", ""}, {"sub/.svn/entries", ""}, {"other/.svn", "a file"}, {"keep.txt", ""}});
  EXPECT_EQ(walk_files(dir.str()), (Files{"keep.txt"}));
}

TEST(WalkFiles, ARootInsideSvnIsWalkedNormally) {
  TempDir dir;
  wp_test::write_tree(dir.path(), {{".svn/pristine/ab/file.txt", ""}});
  EXPECT_EQ(walk_files((dir / ".svn").string()), (Files{"pristine/ab/file.txt"}));
}

TEST(WalkFiles, OnlyEmptyFoldersGiveAnEmptyList) {
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"a/", ""}, {"b/c/", ""}});
  EXPECT_EQ(walk_files(dir.str()), Files{});
}

TEST(WalkFiles, AMissingRootOrAFileRootCannotBeRead) {
  TempDir dir;
  wp_test::write_file(dir.path(), "file.txt");
  const std::string missing = (dir / "missing").string();
  EXPECT_EQ(walk_files(missing).error(), "No se pudo leer " + missing + ": No such file or directory (os error 2)");
  const std::string file = (dir / "file.txt").string();
  EXPECT_EQ(walk_files(file).error(), "No se pudo leer " + file + ": Not a directory (os error 20)");
}

TEST(WalkFiles, AnUnreadableSubfolderEndsTheWalk) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"a.txt", ""}, {"locked/b.txt", ""}});
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
  EXPECT_EQ(walk_files(dir.str()).error(),
            "No se pudo leer " + (dir / "locked").string() + ": Permission denied (os error 13)");
}

TEST(WalkFiles, FollowsLinksToFoldersAndListsOtherLinksAsFiles) {
  TempDir dir;
  wp_test::write_tree(dir.path() / "elsewhere", {{"lib.php", ""}});
  wp_test::write_tree(dir.path() / "plugin", {{"main.php", ""}});
  wp_test::make_link(dir / "elsewhere", dir / "plugin/shared");
  wp_test::make_link(dir / "nowhere", dir / "plugin/dangling");
  EXPECT_EQ(walk_files((dir / "plugin").string()), (Files{"dangling", "main.php", "shared/lib.php"}));
}

TEST(WalkFiles, ALinkBackUpTheTreeIsNotEnteredAgain) {
  TempDir dir;
  wp_test::write_tree(dir.path() / "plugin", {{"main.php", ""}, {"src/a.php", ""}});
  wp_test::make_link(dir / "plugin", dir / "plugin/src/loop");
  wp_test::make_link("..", dir / "plugin/src/up");
  wp_test::make_link(".", dir / "plugin/self");
  EXPECT_EQ(walk_files((dir / "plugin").string()), (Files{"main.php", "src/a.php"}));
}

TEST(WalkPluginFiles, FollowsLinksOnlyInsideAndSortsOutWhatCannotShip) {
  using Kind = UnshippableEntry::Kind;
  TempDir dir;
  const auto plugin = dir / "plugin";
  wp_test::write_tree(plugin, {{"main.php", ""}, {"lib/inc.php", ""}});
  wp_test::write_tree(dir / "home", {{".ssh/id_rsa", "PRIVATE KEY"}, {"dir/secret.txt", "secret"}});
  wp_test::make_link(dir / "home/.ssh/id_rsa", plugin / "key.txt");
  wp_test::make_link(dir / "home/dir", plugin / "linked-dir");
  wp_test::make_link("..", plugin / "up");
  wp_test::make_link("lib", plugin / "inner");
  wp_test::make_link("../main.php", plugin / "lib/main-again.php");
  wp_test::make_link("inner/../linked-dir/secret.txt", plugin / "via-inner.txt");
  wp_test::make_link(dir / "nowhere", plugin / "dangling");
  wp_test::make_link("loop-b", plugin / "loop-a");
  wp_test::make_link("loop-a", plugin / "loop-b");
  wp_test::make_socket(plugin / "app.sock");
  ASSERT_EQ(::mkfifo((plugin / "pipe").c_str(), 0600), 0);
  const bool device = ::mknod((plugin / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const std::string home = std::filesystem::canonical(dir / "home").string();
  const std::string loop = "Too many levels of symbolic links (os error 40)";

  const auto walked = walk_plugin_files(plugin.string());
  ASSERT_TRUE(walked.has_value()) << walked.error();
  EXPECT_EQ(walked->files,
            (Files{"inner/inc.php", "inner/main-again.php", "lib/inc.php", "lib/main-again.php", "main.php"}));
  std::vector<UnshippableEntry> odd = {
      {"app.sock", Kind::socket, ""},
      {"dangling", Kind::broken_link, "No such file or directory (os error 2)"},
      {"key.txt", Kind::outside_link, home + "/.ssh/id_rsa"},
      {"linked-dir", Kind::outside_link, home + "/dir"},
      {"loop-a", Kind::broken_link, loop},
      {"loop-b", Kind::broken_link, loop},
  };
  if (device) odd.push_back({"null", Kind::device, ""});
  odd.push_back({"pipe", Kind::fifo, ""});
  odd.push_back({"up", Kind::outside_link, std::filesystem::canonical(dir.path()).string()});
  odd.push_back({"via-inner.txt", Kind::outside_link, home + "/dir/secret.txt"});
  EXPECT_EQ(walked->unshippable, odd);
}

// An unshippable entry that the names or the rules remove is no concern: git's own socket in
// ".git" or a link that ".distignore" leaves behind.
TEST(ShippableFiles, KeepsOnlyTheUnshippableEntriesThatWouldShip) {
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"main.php", ""}, {".git/HEAD", ""}});
  wp_test::make_socket(dir / ".git/fsmonitor--daemon.ipc");
  wp_test::make_link("/nowhere", dir / "build/cache");
  wp_test::make_link("/etc/hostname", dir / "hostname");
  const auto shipped = shippable_files(dir.str(), "build\n");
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
  for (const auto& [path, excluded] : cases) EXPECT_EQ(is_always_excluded(path), excluded) << path;
}

TEST(DistignoreRules, TrimsSkipsCommentsAndStripsSlashes) {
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

TEST(GlobMatch, StarCoversAnyRunAndTheRestIsLiteral) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"*.php", "main.php", true},
      {"a*b*c", "axxbyyc", true},
      {"a*", "a", true},
      {"", "", true},
      {"*", "", true},
      {"*", "a/b", true},
      {"**", "x", true},
      {"*.php", "main.PHP", false},
      {"x?", "xy", false},
      {"x?", "x?", true},
      {"[a]", "a", false},
      {"[a]", "[a]", true},
      {"a*b", "ab", true},
      {"a*b", "abc", false},
      {"*c", "abcbc", true},
      {"*bc*d", "abcbcxd", true},
      {"a*a*a", "aa", false},
      {"ñ*", "ñandú", true},
      {"*ú", "ñandú", true},
      {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(GlobMatch, ManyStarsDoNotBacktrackExponentially) {
  const std::string pattern = std::string(40, '*').replace(0, 0, "a") + "*b";
  std::string spaced;
  for (int i = 0; i < 30; ++i) spaced += "a*";
  spaced += "b";
  const std::string text(200, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(glob_match(pattern, text));
  EXPECT_FALSE(glob_match(spaced, text));
  EXPECT_TRUE(glob_match(spaced, text + "b"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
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
  TempDir dir;
  wp_test::write_tree(dir.path(), {{"my-plugin.php", ""},
                                   {".distignore", "tests\n*.map\n"},
                                   {".github/workflows/x.yml", ""},
                                   {".gitignore", ""},
                                   {".DS_Store", ""},
                                   {"tests/a.php", ""},
                                   {"tests2/c.php", ""},
                                   {"js/app.js", ""},
                                   {"js/app.js.map", ""},
                                   {"vendor/autoload.php", ""}});
  EXPECT_EQ(shippable_files(dir.str(), "tests\n*.map\n").value().files,
            (Files{".gitignore", "js/app.js", "my-plugin.php", "tests2/c.php", "vendor/autoload.php"}));
  EXPECT_EQ(shippable_files(dir.str(), ""), shippable_files(dir.str(), std::nullopt));
  EXPECT_EQ(shippable_files((dir / "nope").string(), std::nullopt).error(),
            "No se pudo leer " + (dir / "nope").string() + ": No such file or directory (os error 2)");
}

}  // namespace
