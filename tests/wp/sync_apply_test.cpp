#include <filesystem>

#include <gtest/gtest.h>

#include "tree.hpp"
#include "wp/sync.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using wp_test::TempDir;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using Status = std::map<std::string, std::string>;

TEST(SafeJoin, RefusesEveryWayOut) {
  const fs::path base = "/wc/trunk";
  for (const std::string& path : std::vector<std::string>{"../x", "a//b", "/x", "a/", "", "a\\b", "a/../../x", "..", std::string("\0", 1),
                                 std::string("a\0/b", 4), ".svn", ".svn/wc.db", "a/.svn/entries", "a/.svn"}) {
    EXPECT_EQ(safe_join(base, path).error(), "Ruta rechazada: " + path) << path;
  }
#ifdef _WIN32
  for (const std::string& path : {"C:x", "a:b", ".SVN/wc.db", ".svn./wc.db", "a/.Svn /x"}) {
    EXPECT_EQ(safe_join(base, path).error(), "Ruta rechazada: " + path) << path;
  }
#else
  // ':' names no drive here: "b 12:30.txt" is a plain file name.
  EXPECT_EQ(safe_join(base, "b 12:30.txt").value(), fs::path("/wc/trunk/b 12:30.txt"));
  EXPECT_EQ(safe_join(base, "C:x").value(), fs::path("/wc/trunk/C:x"));
  EXPECT_EQ(safe_join(base, ".SVN/x").value(), fs::path("/wc/trunk/.SVN/x"));
#endif
  EXPECT_EQ(safe_join(base, "./a").value(), fs::path("/wc/trunk/./a"));
  EXPECT_EQ(safe_join(base, "images/logo@2x.png").value(), fs::path("/wc/trunk/images/logo@2x.png"));
}

// A plugin folder beside a real working copy whose trunk holds committed files.
struct Release {
  TempDir dir;
  wp_test::SvnWorkingCopy wc{dir.path()};
  std::string plugin() const { return (dir / "plugin").string(); }
  std::string trunk() const { return wc.trunk().string(); }
};

TEST(WpSyncApply, CarriesOutThePlanThatSvnThenSees) {
  Release r;
  r.wc.commit_trunk({{"hello.php", "<?php echo 1;"},
                     {"readme.txt", "Stable tag: 1.0"},
                     {"vendor/autoload.php", "<?php"},
                     {"vendor/composer/installed.json", "{}"},
                     {"old/lib/only.php", "<?php"},
                     {"gone.txt", "bye"}});
  wp_test::write_tree(r.dir / "plugin", {{"hello.php", "<?php echo 2;"},
                                         {"readme.txt", "Stable tag: 1.0"},
                                         {"vendor/autoload.php", "<?php"},
                                         {"vendor/composer/installed.json", "{}"},
                                         {"Zed.txt", "new"},
                                         {"b 12:30.txt", "a name that is legal here"},
                                         {"images/logo@2x.png", "png"},
                                         {".github/workflows/x.yml", "ci"}});
  const auto plan = wp_sync_plan(r.plugin(), r.trunk());
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(*plan, (SyncPlan{{"Zed.txt", "b 12:30.txt", "images/logo@2x.png"}, {"hello.php"}, {"gone.txt", "old/lib/only.php"}}));

  const auto handled = wp_sync_apply(r.plugin(), r.trunk(), *plan);
  ASSERT_TRUE(handled.has_value()) << handled.error();
  EXPECT_EQ(*handled, (Paths{"Zed.txt", "b 12:30.txt", "images/logo@2x.png", "hello.php", "gone.txt", "old/lib/only.php"}));
  EXPECT_EQ(wp_test::read_file(r.wc.trunk() / "hello.php"), "<?php echo 2;");
  EXPECT_FALSE(fs::exists(r.wc.trunk() / "old"));
  EXPECT_EQ(r.wc.trunk_status(), (Status{{"Zed.txt", "unversioned"},
                                         {"b 12:30.txt", "unversioned"},
                                         {"images", "unversioned"},
                                         {"hello.php", "modified"},
                                         {"gone.txt", "missing"},
                                         {"old", "missing"},
                                         {"old/lib", "missing"},
                                         {"old/lib/only.php", "missing"}}));
  EXPECT_EQ(wp_sync_plan(r.plugin(), r.trunk()), SyncPlan{});
}

TEST(WpSyncApply, PrunesOnlyFoldersLeftEmptyAndNeverTrunk) {
  Release r;
  r.wc.commit_trunk({{"a/b/c.txt", ""}, {"d/e/f.txt", ""}, {"d/e/keep/", ""}, {"last.txt", ""}});
  wp_test::write_tree(r.dir / "plugin", {});
  const auto handled = wp_sync_apply(r.plugin(), r.trunk(), {{}, {}, {"a/b/c.txt", "./d/e/f.txt", "last.txt"}});
  ASSERT_TRUE(handled.has_value()) << handled.error();
  EXPECT_EQ(*handled, (Paths{"a/b/c.txt", "./d/e/f.txt", "last.txt"}));
  EXPECT_EQ(wp_test::snapshot(r.wc.trunk()), (std::map<std::string, std::string>{
                                                 {"d", "folder"}, {"d/e", "folder"}, {"d/e/keep", "folder"}}));
  EXPECT_TRUE(fs::is_directory(r.wc.trunk() / ".svn") || fs::is_directory(r.wc.wc() / ".svn"));
}

TEST(WpSyncApply, StopsAtTheFirstFailureKeepingWhatWasDone) {
  struct Case {
    const char* name;
    SyncPlan plan;
    std::string error;
    Paths present;  // trunk files that must exist afterwards
    Paths absent;
  };
  const Case cases[] = {
      {"source vanished", {{"new.txt"}, {"vanished.php", "hello.php"}, {"readme.txt"}},
       "No se pudo copiar vanished.php: No such file or directory (os error 2)", {"new.txt", "readme.txt"}, {}},
      {"missing target", {{}, {}, {"readme.txt", "not-there.txt", "hello.php"}},
       "No se pudo borrar not-there.txt: No such file or directory (os error 2)", {"hello.php"}, {"readme.txt"}},
      {"a folder is never deleted", {{}, {}, {"vendor"}}, "No se pudo borrar vendor: Is a directory (os error 21)",
       {"vendor/autoload.php"}, {}},
      {"an empty folder neither", {{}, {}, {"empty"}}, "No se pudo borrar empty: Is a directory (os error 21)",
       {"empty"}, {}},
      {"'.' names trunk itself, which is never removed", {{}, {}, {"./."}},
       "No se pudo borrar ./.: Is a directory (os error 21)", {"readme.txt"}, {}},
      {"'.' is no file to copy", {{"."}, {}, {}}, "No se pudo copiar .: Invalid argument (os error 22)", {"readme.txt"}, {}},
      {"a file in the way of a folder", {{"hello.php/x.txt"}, {}, {}},
       "No se pudo crear " + std::string("{T}/hello.php") + ": Not a directory (os error 20)", {"hello.php"}, {}},
  };
  for (const auto& c : cases) {
    Release r;
    r.wc.commit_trunk({{"hello.php", "old"}, {"readme.txt", "r"}, {"vendor/autoload.php", "v"}, {"empty/", ""}});
    wp_test::write_tree(r.dir / "plugin", {{"new.txt", "n"}, {"hello.php", "new"}, {"hello.php.txt", ""}});
    std::string error = c.error;
    if (const auto at = error.find("{T}"); at != std::string::npos) error.replace(at, 3, r.trunk());
    const auto result = wp_sync_apply(r.plugin(), r.trunk(), c.plan);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), error) << c.name;
    for (const auto& p : c.present) EXPECT_TRUE(fs::exists(r.wc.trunk() / p)) << c.name << ": " << p;
    for (const auto& p : c.absent) EXPECT_FALSE(fs::exists(r.wc.trunk() / p)) << c.name << ": " << p;
    EXPECT_EQ(wp_test::read_file(r.wc.trunk() / "hello.php"), "old") << c.name;
  }
}

TEST(WpSyncApply, RefusalsLeaveTheDiskUntouched) {
  Release r;
  r.wc.commit_trunk({{"hello.php", "old"}, {"readme.txt", "r"}});
  wp_test::write_tree(r.dir / "plugin", {{"hello.php", "new"}, {"x", "x"}, {"lib/x.php", "payload"}});
  wp_test::write_tree(r.dir / "outside", {{"x.php", "outside"}, {"etc/passwd", "root"}});
  wp_test::make_link(r.dir / "outside", r.wc.trunk() / "lib");
  wp_test::make_link(r.dir / "outside/x.php", r.wc.trunk() / "linked.php");
  const std::string nul("\0", 1);
  struct Case {
    SyncPlan plan;
    std::string refused;
  };
  const Case cases[] = {
      {{{"../x"}, {}, {}}, "../x"},
      {{{}, {"a//b"}, {}}, "a//b"},
      {{{}, {}, {"/x"}}, "/x"},
      {{{"a\\b"}, {}, {}}, "a\\b"},
#ifdef _WIN32
      {{{}, {}, {"C:x"}}, "C:x"},
#endif
      {{{}, {}, {"a/../../x"}}, "a/../../x"},
      {{{}, {}, {""}}, ""},
      {{{}, {}, {nul}}, nul},
      {{{"hello.php"}, {}, {"x" + nul + "/../readme.txt"}}, "x" + nul + "/../readme.txt"},
      {{{"lib/x.php"}, {}, {}}, "lib/x.php"},
      {{{}, {}, {"lib/etc/passwd"}}, "lib/etc/passwd"},
      {{{}, {"linked.php"}, {}}, "linked.php"},
      {{{}, {}, {"linked.php"}}, "linked.php"},
      // Every entry is checked before the first write: a refusal late in the plan leaves the
      // earlier entries undone too.
      {{{"x"}, {"hello.php"}, {"lib/etc/passwd"}}, "lib/etc/passwd"},
      {{{"x", "lib/x.php"}, {}, {}}, "lib/x.php"},
      {{{"x"}, {}, {"readme.txt", "a//b"}}, "a//b"},
      {{{}, {}, {"readme.txt", ".svn/wc.db"}}, ".svn/wc.db"},
  };
  const auto before = wp_test::snapshot(r.dir.path());
  for (const auto& c : cases) {
    const auto result = wp_sync_apply(r.plugin(), r.trunk(), c.plan);
    ASSERT_FALSE(result.has_value()) << c.refused;
    EXPECT_EQ(result.error(), "Ruta rechazada: " + c.refused);
    EXPECT_EQ(wp_test::snapshot(r.dir.path()), before) << c.refused;
  }
  for (const auto& [plugin, trunk] : {std::pair{r.plugin() + nul, r.trunk()}, std::pair{r.plugin(), r.trunk() + nul + "x"}}) {
    EXPECT_EQ(wp_sync_apply(plugin, trunk, {{"hello.php"}, {}, {}}).error(),
              "Ruta rechazada: " + (plugin == r.plugin() ? trunk : plugin));
  }
  EXPECT_EQ(wp_test::snapshot(r.dir.path()), before);
}

// With trunk being the working copy's root, a plan path through ".svn" would reach svn's own data.
TEST(WpSyncApply, NeverTouchesTheWorkingCopysOwnData) {
  Release r;
  r.wc.commit_trunk({{"readme.txt", "r"}});
  wp_test::write_tree(r.dir / "plugin", {{"wc.db", "junk"}, {".svn/wc.db", "junk"}, {"readme.txt", "new"}});
  const fs::path root = r.wc.wc();
  ASSERT_TRUE(fs::is_directory(root / ".svn"));
  const std::pair<SyncPlan, std::string> cases[] = {
      {{{}, {}, {".svn/wc.db"}}, ".svn/wc.db"},
      {{{}, {".svn/wc.db"}, {}}, ".svn/wc.db"},
      {{{".svn/wc.db"}, {}, {}}, ".svn/wc.db"},
      {{{}, {"trunk/readme.txt"}, {"./.svn/wc.db"}}, "./.svn/wc.db"},
      {{{}, {}, {"trunk/.svn/entries"}}, "trunk/.svn/entries"},
  };
  const auto before = wp_test::snapshot(r.dir.path());
  for (const auto& [plan, refused] : cases) {
    const auto result = wp_sync_apply(r.plugin(), root.string(), plan);
    ASSERT_FALSE(result.has_value()) << refused;
    EXPECT_EQ(result.error(), "Ruta rechazada: " + refused);
    EXPECT_EQ(wp_test::snapshot(r.dir.path()), before) << refused;
  }
  EXPECT_EQ(r.wc.trunk_status(), Status{});
}

TEST(WpSyncApply, WritesOnlyInsideAWorkingCopyAndNeverIntoItsSource) {
  Release r;
  r.wc.commit_trunk({{"readme.txt", "r"}});
  wp_test::write_tree(r.dir / "plain/trunk", {{"readme.txt", "r"}});
  wp_test::write_tree(r.dir / "plugin", {{"readme.txt", "new"}});
  wp_test::write_tree(r.wc.wc() / "trunk2", {{"readme.txt", "new"}});
  wp_test::write_tree(r.wc.trunk() / "src", {{"readme.txt", "new"}});
  wp_test::make_link(r.wc.trunk(), r.dir / "link-to-trunk");
  const std::string canonical_plain = fs::canonical(r.dir / "plain/trunk").string();
  const SyncPlan plan{{}, {"readme.txt"}, {}};
  const std::pair<std::string, std::string> refusals[] = {
      {r.plugin(), (r.dir / "plain/trunk").string()},
      {r.trunk(), r.trunk()},
      {(r.wc.trunk() / "src").string(), r.trunk()},
      {r.wc.wc().string(), r.trunk()},
      {(r.dir / "link-to-trunk").string(), r.trunk()},
      {r.trunk(), (r.dir / "link-to-trunk/src").string()},
  };
  const auto before = wp_test::snapshot(r.dir.path());
  for (const auto& [plugin, trunk] : refusals) {
    const auto result = wp_sync_apply(plugin, trunk, plan);
    ASSERT_FALSE(result.has_value()) << plugin << " -> " << trunk;
    EXPECT_EQ(result.error(), trunk == (r.dir / "plain/trunk").string()
                                  ? canonical_plain + " no está dentro de una working copy de SVN. Velmo no escribe fuera de una."
                                  : "El origen y trunk no pueden solaparse.");
    EXPECT_EQ(wp_test::snapshot(r.dir.path()), before) << plugin << " -> " << trunk;
  }
  const std::string missing = (r.dir / "missing").string();
  EXPECT_EQ(wp_sync_apply(missing, r.trunk(), plan).error(), "No such file or directory (os error 2)");

  // A sibling whose name only begins like trunk is no overlap.
  EXPECT_EQ(wp_sync_apply((r.wc.wc() / "trunk2").string(), r.trunk(), plan), Paths{"readme.txt"});
  EXPECT_EQ(wp_test::read_file(r.wc.trunk() / "readme.txt"), "new");
  EXPECT_EQ(wp_sync_apply(r.plugin(), r.trunk(), {}), Paths{});
}

}  // namespace
