#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "plugin_checkout.hpp"
#include "support/tree.hpp"
#include "wp/sync.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
using Status = std::map<std::string, std::string>;

TEST(SafeJoin, RefusesEveryWayOut) {
  const fs::path base = "/wc/trunk";
  for (const std::string& path :
       std::vector<std::string>{"../x", "a//b", "/x", "a/", "", "a\\b", "a/../../x", "..", std::string("\0", 1),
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
  TempFolder dir;
  velmo::test::SvnWorkingCopy wc{dir.path()};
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
  velmo::test::write_tree(r.dir / "plugin", {{"hello.php", "<?php echo 2;"},
                                             {"readme.txt", "Stable tag: 1.0"},
                                             {"vendor/autoload.php", "<?php"},
                                             {"vendor/composer/installed.json", "{}"},
                                             {"Zed.txt", "new"},
                                             {"b 12:30.txt", "a name that is legal here"},
                                             {"images/logo@2x.png", "png"},
                                             {".github/workflows/x.yml", "ci"}});
  const auto plan = wp_sync_plan(r.plugin(), r.trunk());
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(
      *plan,
      (SyncPlan{{"Zed.txt", "b 12:30.txt", "images/logo@2x.png"}, {"hello.php"}, {"gone.txt", "old/lib/only.php"}}));

  const auto handled = wp_sync_apply(r.plugin(), r.trunk(), *plan);
  ASSERT_TRUE(handled.has_value()) << handled.error();
  EXPECT_EQ(*handled,
            (Paths{"Zed.txt", "b 12:30.txt", "images/logo@2x.png", "hello.php", "gone.txt", "old/lib/only.php"}));
  EXPECT_EQ(velmo::test::read_file_bytes(r.wc.trunk() / "hello.php"), "<?php echo 2;");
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
  velmo::test::write_tree(r.dir / "plugin", {});
  const auto handled = wp_sync_apply(r.plugin(), r.trunk(), {{}, {}, {"a/b/c.txt", "./d/e/f.txt", "last.txt"}});
  ASSERT_TRUE(handled.has_value()) << handled.error();
  EXPECT_EQ(*handled, (Paths{"a/b/c.txt", "./d/e/f.txt", "last.txt"}));
  EXPECT_SAME_TREE(velmo::test::snapshot(r.wc.trunk()),
                   (velmo::test::Picture{{"d", "folder"}, {"d/e", "folder"}, {"d/e/keep", "folder"}}));
  EXPECT_TRUE(fs::is_directory(r.wc.trunk() / ".svn") || fs::is_directory(r.wc.wc() / ".svn"));
}

// A sync changes trunk all or nothing: every source is checked before the first write, copies
// are staged beside their targets, and a failure at any step puts trunk back as it was, down to
// the folders made for the copies.
TEST(WpSyncApply, AnyFailureLeavesTrunkAsItWas) {
  Release r;
  r.wc.commit_trunk({{"hello.php", "old"}, {"readme.txt", "r"}, {"vendor/autoload.php", "v"}, {"empty/", ""}});
  const fs::path plugin = r.dir / "plugin";
  velmo::test::write_tree(plugin, {{"new.txt", "n"},
                                   {"hello.php", "new"},
                                   {"hello.php.txt", ""},
                                   {"readme.txt/x.txt", ""},
                                   {"deep/er/new.txt", ""}});
  velmo::test::write_tree(r.dir / "home", {{".ssh/id_rsa", "PRIVATE KEY"}});
  velmo::test::make_link(r.dir / "home/.ssh/id_rsa", plugin / "key.txt");
  velmo::test::make_link(r.dir / "nowhere", plugin / "dangling");
  velmo::test::make_socket(plugin / "app.sock");
  ASSERT_EQ(::mkfifo((plugin / "pipe").c_str(), 0600), 0);
  struct Case {
    SyncPlan plan;
    std::string error;
  };
  const std::string not_regular = "no es un archivo normal";
  const Case cases[] = {
      {{{"new.txt"}, {"vanished.php", "hello.php"}, {"readme.txt"}},
       "No se pudo copiar vanished.php: No such file or directory (os error 2)"},
      {{{"new.txt"}, {"hello.php"}, {"readme.txt", "not-there.txt"}},
       "No se pudo borrar not-there.txt: No such file or directory (os error 2)"},
      {{{}, {}, {"vendor"}}, "No se pudo borrar vendor: Is a directory (os error 21)"},
      {{{}, {}, {"empty"}}, "No se pudo borrar empty: Is a directory (os error 21)"},
      {{{}, {}, {"./."}}, "No se pudo borrar ./.: Is a directory (os error 21)"},
      {{{"."}, {}, {}}, "No se pudo copiar .: Is a directory (os error 21)"},
      // Made after "deep/er" was made for the first copy, which goes again.
      {{{"deep/er/new.txt", "readme.txt/x.txt"}, {"hello.php"}, {}},
       "No se pudo crear {T}/readme.txt: Not a directory (os error 20)"},
      // What cannot be copied is found before the first copy, not after the earlier ones.
      {{{"new.txt", "app.sock"}, {"hello.php"}, {"readme.txt"}}, "No se pudo copiar app.sock: " + not_regular},
      {{{"new.txt", "pipe"}, {"hello.php"}, {}}, "No se pudo copiar pipe: " + not_regular},
      {{{"new.txt", "dangling"}, {}, {}}, "No se pudo copiar dangling: No such file or directory (os error 2)"},
      // A link that leads out of the plugin folder is never copied, whatever the plan says.
      {{{"new.txt", "key.txt"}, {"hello.php"}, {}}, "Ruta rechazada: key.txt"},
  };
  const auto before = velmo::test::snapshot(r.wc.trunk());
  for (const auto& c : cases) {
    std::string error = c.error;
    if (const auto at = error.find("{T}"); at != std::string::npos) error.replace(at, 3, r.trunk());
    const auto result = wp_sync_apply(r.plugin(), r.trunk(), c.plan);
    ASSERT_FALSE(result.has_value()) << error;
    EXPECT_EQ(result.error(), error);
    EXPECT_SAME_TREE(velmo::test::snapshot(r.wc.trunk()), before) << error;
  }
}

// A plan large enough to be copied on several threads still names its first failing copy in plan
// order, and leaves trunk as it was.
TEST(WpSyncApply, ALargePlanNamesItsFirstFailingCopy) {
  Release r;
  r.wc.commit_trunk({{"keep.txt", "k"}});
  std::vector<std::string> added;
  std::map<std::string, std::string> files;
  for (int i = 0; i < 2000; ++i) {
    const std::string path = "f/" + std::to_string(i / 100) + "/" + std::to_string(i) + ".txt";
    added.push_back(path);
    // Two sources are missing, in the slices of different threads.
    if (i != 1300 && i != 1510) files[path] = std::to_string(i);
  }
  velmo::test::write_tree(r.dir / "plugin", files);
  const auto before = velmo::test::snapshot(r.wc.trunk());
  const auto result = wp_sync_apply(r.plugin(), r.trunk(), {added, {}, {"keep.txt"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "No se pudo copiar f/13/1300.txt: No such file or directory (os error 2)");
  EXPECT_SAME_TREE(velmo::test::snapshot(r.wc.trunk()), before);
  EXPECT_FALSE(fs::exists(r.wc.wc() / ".svn/velmo-sync/pending"));
  added.erase(added.begin() + 1510);
  added.erase(added.begin() + 1300);
  ASSERT_TRUE(wp_sync_apply(r.plugin(), r.trunk(), {added, {}, {"keep.txt"}}).has_value());
  EXPECT_EQ(velmo::test::read_file_bytes(r.wc.trunk() / "f/19/1999.txt"), "1999");
  EXPECT_FALSE(fs::exists(r.wc.trunk() / "keep.txt"));
}

// A tmpfs of a given size mounted on a folder, unmounted again at the end; `error` tells why the
// mount failed (where this process may not mount, the test that needs it is skipped).
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, const char* size) : folder_(folder) {
    const std::string options = std::string("size=") + size;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// A copy that the disk cannot hold fails with the real reason, and neither it nor the copies
// staged before it stay behind: the space they took is free again for the next sync. The whole
// working copy sits on the small disk, as trunk shares its file system with the staging area.
TEST(WpSyncApply, AFullDiskLeavesNoPartOfACopyBehind) {
  TempFolder dir;
  fs::create_directory(dir / "wc");
  SmallDisk disk(dir / "wc", "2m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  const velmo::test::SvnWorkingCopy wc(dir.path());
  const std::string plugin = (dir / "plugin").string();
  const std::string trunk = wc.trunk().string();
  velmo::test::write_tree(wc.trunk(), {{"conf.php", "old"}, {"gone.txt", "bye"}, {"keep.txt", "k"}});
  velmo::test::write_tree(
      dir / "plugin", {{"a.txt", "a"}, {"conf.php", "new"}, {"m-big.bin", std::string(3 << 20, 'm')}, {"z.txt", "z"}});
  // A source on the small disk itself, whose bytes the kernel copies (sparse: it takes no room).
  const fs::path near_plugin = wc.wc() / "near-plugin";
  velmo::test::write_tree(near_plugin, {{"a.txt", "a"}, {"conf.php", "new"}, {"m-big.bin", ""}, {"z.txt", "z"}});
  fs::resize_file(near_plugin / "m-big.bin", 3 << 20);
  const auto before = velmo::test::snapshot(wc.wc());
  for (const std::string source : {plugin, near_plugin.string()}) {
    const auto result = wp_sync_apply(source, trunk, {{"a.txt", "m-big.bin", "z.txt"}, {"conf.php"}, {"gone.txt"}});
    ASSERT_FALSE(result.has_value()) << source;
    EXPECT_EQ(result.error(), "No se pudo copiar m-big.bin: No space left on device (os error 28)");
    // Only the sync's lock file is new, below the working copy's administrative folder.
    auto after = velmo::test::snapshot(wc.wc());
    after.erase(".svn/velmo-sync");
    after.erase(".svn/velmo-sync/lock");
    EXPECT_SAME_TREE(after, before);
  }
  EXPECT_EQ(wp_sync_apply(plugin, trunk, {{"a.txt", "z.txt"}, {"conf.php"}, {"gone.txt"}}),
            (Paths{"a.txt", "z.txt", "conf.php", "gone.txt"}));
  EXPECT_EQ(velmo::test::read_file_bytes(wc.trunk() / "conf.php"), "new");
}

// Trunk on a file system of its own (a mount inside the working copy) cannot take its files by
// rename from the staging area: refused before anything changes.
TEST(WpSyncApply, ATrunkOnAnotherFileSystemIsRefusedUntouched) {
  Release r;
  SmallDisk disk(r.wc.trunk(), "1m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  velmo::test::write_tree(r.wc.trunk(), {{"conf.php", "old"}});
  velmo::test::write_tree(r.dir / "plugin", {{"conf.php", "new"}, {"a.txt", "a"}});
  const auto before = velmo::test::snapshot(r.wc.trunk());
  const auto result = wp_sync_apply(r.plugin(), r.trunk(), {{"a.txt"}, {"conf.php"}, {}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), r.trunk() + " está en otro sistema de archivos que " + (r.wc.wc() / ".svn").string() +
                                "; Velmo no puede cambiarlo todo de una vez.");
  EXPECT_SAME_TREE(velmo::test::snapshot(r.wc.trunk()), before);
}

// Keeps a folder from losing or gaining entries, even for root (the immutable flag), until the end.
class LockedFolder {
 public:
  explicit LockedFolder(const fs::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      locked_ = true;
      return;
    }
    locked_ = set_immutable(true);
  }
  ~LockedFolder() {
    if (!locked_) return;
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_all);
    } else {
      set_immutable(false);
    }
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;
  bool locked() const { return locked_; }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  fs::path folder_;
  bool locked_ = false;
};

// A removal that fails after the copies went into place: the copies are taken back, the files
// they replaced and the files removed before come back, and the folders made for them go.
TEST(WpSyncApply, AFailedRemovalPutsBackEverythingDoneBefore) {
  Release r;
  velmo::test::write_tree(r.wc.trunk(), {{"hello.php", "old"}, {"gone.txt", "bye"}, {"locked/x.txt", "x"}});
  velmo::test::write_tree(r.dir / "plugin", {{"hello.php", "new"}, {"new/a.txt", "a"}});
  const auto before = velmo::test::snapshot(r.wc.trunk());
  LockedFolder lock(r.wc.trunk() / "locked");
  if (!lock.locked()) GTEST_SKIP() << "this file system cannot lock a folder";
  const auto result =
      wp_sync_apply(r.plugin(), r.trunk(), {{"new/a.txt"}, {"hello.php"}, {"gone.txt", "locked/x.txt"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), ::geteuid() == 0 ? "No se pudo borrar locked/x.txt: Operation not permitted (os error 1)"
                                             : "No se pudo borrar locked/x.txt: Permission denied (os error 13)");
  EXPECT_SAME_TREE(velmo::test::snapshot(r.wc.trunk()), before);
}

// A file of trunk that is a hard link of a file elsewhere gets a new file under its name; the
// other name keeps its bytes.
TEST(WpSyncApply, AHardLinkInTrunkIsReplacedNotWrittenThrough) {
  Release r;
  velmo::test::write_tree(r.dir / "elsewhere", {{"conf.php", "<?php $secret = 1;"}});
  fs::create_hard_link(r.dir / "elsewhere/conf.php", r.wc.trunk() / "conf.php");
  velmo::test::write_tree(r.dir / "plugin", {{"conf.php", "<?php $plugin = 2;"}});
  EXPECT_EQ(wp_sync_apply(r.plugin(), r.trunk(), {{}, {"conf.php"}, {}}), Paths{"conf.php"});
  EXPECT_EQ(velmo::test::read_file_bytes(r.wc.trunk() / "conf.php"), "<?php $plugin = 2;");
  EXPECT_EQ(velmo::test::read_file_bytes(r.dir / "elsewhere/conf.php"), "<?php $secret = 1;");
  EXPECT_EQ(fs::hard_link_count(r.dir / "elsewhere/conf.php"), 1u);
}

TEST(WpSyncApply, RefusalsLeaveTheDiskUntouched) {
  Release r;
  r.wc.commit_trunk({{"hello.php", "old"}, {"readme.txt", "r"}});
  velmo::test::write_tree(r.dir / "plugin", {{"hello.php", "new"}, {"x", "x"}, {"lib/x.php", "payload"}});
  velmo::test::write_tree(r.dir / "outside", {{"x.php", "outside"}, {"etc/passwd", "root"}});
  velmo::test::make_link(r.dir / "outside", r.wc.trunk() / "lib");
  velmo::test::make_link(r.dir / "outside/x.php", r.wc.trunk() / "linked.php");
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
  const auto before = velmo::test::snapshot(r.dir.path());
  for (const auto& c : cases) {
    const auto result = wp_sync_apply(r.plugin(), r.trunk(), c.plan);
    ASSERT_FALSE(result.has_value()) << c.refused;
    EXPECT_EQ(result.error(), "Ruta rechazada: " + c.refused);
    EXPECT_SAME_TREE(velmo::test::snapshot(r.dir.path()), before) << c.refused;
  }
  for (const auto& [plugin, trunk] :
       {std::pair{r.plugin() + nul, r.trunk()}, std::pair{r.plugin(), r.trunk() + nul + "x"}}) {
    EXPECT_EQ(wp_sync_apply(plugin, trunk, {{"hello.php"}, {}, {}}).error(),
              "Ruta rechazada: " + (plugin == r.plugin() ? trunk : plugin));
  }
  EXPECT_SAME_TREE(velmo::test::snapshot(r.dir.path()), before);
}

// With trunk being the working copy's root, a plan path through ".svn" would reach svn's own data.
TEST(WpSyncApply, NeverTouchesTheWorkingCopysOwnData) {
  Release r;
  r.wc.commit_trunk({{"readme.txt", "r"}});
  velmo::test::write_tree(r.dir / "plugin", {{"wc.db", "junk"}, {".svn/wc.db", "junk"}, {"readme.txt", "new"}});
  const fs::path root = r.wc.wc();
  ASSERT_TRUE(fs::is_directory(root / ".svn"));
  const std::pair<SyncPlan, std::string> cases[] = {
      {{{}, {}, {".svn/wc.db"}}, ".svn/wc.db"},
      {{{}, {".svn/wc.db"}, {}}, ".svn/wc.db"},
      {{{".svn/wc.db"}, {}, {}}, ".svn/wc.db"},
      {{{}, {"trunk/readme.txt"}, {"./.svn/wc.db"}}, "./.svn/wc.db"},
      {{{}, {}, {"trunk/.svn/entries"}}, "trunk/.svn/entries"},
  };
  const auto before = velmo::test::snapshot(r.dir.path());
  for (const auto& [plan, refused] : cases) {
    const auto result = wp_sync_apply(r.plugin(), root.string(), plan);
    ASSERT_FALSE(result.has_value()) << refused;
    EXPECT_EQ(result.error(), "Ruta rechazada: " + refused);
    EXPECT_SAME_TREE(velmo::test::snapshot(r.dir.path()), before) << refused;
  }
  EXPECT_EQ(r.wc.trunk_status(), Status{});
}

TEST(WpSyncApply, WritesOnlyInsideAWorkingCopyAndNeverIntoItsSource) {
  Release r;
  r.wc.commit_trunk({{"readme.txt", "r"}});
  velmo::test::write_tree(r.dir / "plain/trunk", {{"readme.txt", "r"}});
  velmo::test::write_tree(r.dir / "plugin", {{"readme.txt", "new"}});
  velmo::test::write_tree(r.wc.wc() / "trunk2", {{"readme.txt", "new"}});
  velmo::test::write_tree(r.wc.trunk() / "src", {{"readme.txt", "new"}});
  velmo::test::make_link(r.wc.trunk(), r.dir / "link-to-trunk");
  const std::string canonical_plain = fs::canonical(r.dir / "plain/trunk").string();
  const SyncPlan plan{{}, {"readme.txt"}, {}};
  const std::pair<std::string, std::string> refusals[] = {
      {r.plugin(), (r.dir / "plain/trunk").string()},  {r.trunk(), r.trunk()},
      {(r.wc.trunk() / "src").string(), r.trunk()},    {r.wc.wc().string(), r.trunk()},
      {(r.dir / "link-to-trunk").string(), r.trunk()}, {r.trunk(), (r.dir / "link-to-trunk/src").string()},
  };
  const auto before = velmo::test::snapshot(r.dir.path());
  for (const auto& [plugin, trunk] : refusals) {
    const auto result = wp_sync_apply(plugin, trunk, plan);
    ASSERT_FALSE(result.has_value()) << plugin << " -> " << trunk;
    EXPECT_EQ(result.error(),
              trunk == (r.dir / "plain/trunk").string()
                  ? canonical_plain + " no está dentro de una working copy de SVN. Velmo no escribe fuera de una."
                  : "El origen y trunk no pueden solaparse.");
    EXPECT_SAME_TREE(velmo::test::snapshot(r.dir.path()), before) << plugin << " -> " << trunk;
  }
  const std::string missing = (r.dir / "missing").string();
  EXPECT_EQ(wp_sync_apply(missing, r.trunk(), plan).error(), "No such file or directory (os error 2)");

  // A sibling whose name only begins like trunk is no overlap.
  EXPECT_EQ(wp_sync_apply((r.wc.wc() / "trunk2").string(), r.trunk(), plan), Paths{"readme.txt"});
  EXPECT_EQ(velmo::test::read_file_bytes(r.wc.trunk() / "readme.txt"), "new");
  EXPECT_EQ(wp_sync_apply(r.plugin(), r.trunk(), {}), Paths{});
}

}  // namespace
