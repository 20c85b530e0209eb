// kill -9 in the middle of a trunk sync: a child process runs the plan and the apply and is killed
// just before its Nth change on disk (tests/wp/kill_switch.c), for N spread over the whole run.
// Whatever N, svn sees nothing in trunk that is neither old nor planned content, and the next
// plan or apply leaves trunk exactly as before or exactly as planned.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "plugin_checkout.hpp"
#include "support/tree.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
namespace fs = std::filesystem;

struct DriverRun {
  bool killed = false;
  int exit_code = -1;
};

// Runs the driver with the kill switch preloaded; `kill_at` 0 lets it run to the end.
DriverRun run_driver(const std::string& plugin, const std::string& trunk, long kill_at, const fs::path& count_file) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("LD_PRELOAD", VELMO_KILL_SWITCH, 1);
    // In the sanitizer build the preloaded library comes before the sanitizer's runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    ::setenv("VELMO_KILL_AT_CHANGE", std::to_string(kill_at).c_str(), 1);
    ::setenv("VELMO_COUNT_CHANGES_TO", count_file.c_str(), 1);
    ::freopen("/dev/null", "w", stdout);
    ::execl(VELMO_SYNC_DRIVER, VELMO_SYNC_DRIVER, plugin.c_str(), trunk.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  DriverRun run;
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

// Puts trunk back to a picture of files and folders (trunk holds no link here).
void restore(const fs::path& trunk, const velmo::test::Picture& picture) {
  for (const auto& entry : fs::directory_iterator(trunk)) fs::remove_all(entry.path());
  for (const auto& [path, value] : picture) {
    if (value == "folder") {
      fs::create_directories(trunk / path);
    } else {
      velmo::test::write_file(trunk / path, value.substr(std::string("file: ").size()));
    }
  }
}

TEST(WpSyncCrash, AKilledSyncLeavesTrunkAsBeforeOrAsPlanned) {
  velmo::test::TempFolder dir;
  const velmo::test::SvnWorkingCopy wc(dir.path());
  std::map<std::string, std::string> committed;
  std::map<std::string, std::string> plugin_files;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    committed["src/same-" + n + ".php"] = "same " + n;
    plugin_files["src/same-" + n + ".php"] = "same " + n;
    committed["src/changed-" + n + ".php"] = "old " + n;
    plugin_files["src/changed-" + n + ".php"] = "new content " + n;
    committed["old/deep/gone-" + n + ".txt"] = "gone " + n;
    plugin_files["new/deeper/added-" + n + ".txt"] = "added " + n;
  }
  wc.commit_trunk(committed);
  velmo::test::write_tree(dir / "plugin", plugin_files);
  const std::string plugin = (dir / "plugin").string();
  const std::string trunk = wc.trunk().string();
  const fs::path count_file = dir / "changes";
  const fs::path pending = wc.wc() / ".svn/velmo-sync/pending";

  const auto before = velmo::test::snapshot(wc.trunk());
  const DriverRun full = run_driver(plugin, trunk, 0, count_file);
  ASSERT_EQ(full.exit_code, 0);
  const auto planned = velmo::test::snapshot(wc.trunk());
  ASSERT_NE(planned, before);
  const long changes = std::stol(velmo::test::read_file_bytes(count_file));
  ASSERT_GT(changes, 240);  // 80 copies staged, and as many renames into trunk at least

  std::set<std::string> known;
  for (const auto* picture : {&before, &planned}) {
    for (const auto& [path, value] : *picture) known.insert(path);
  }
  int rolled_back = 0, finished = 0, caught_in_between = 0;
  for (long step = 1; step <= changes; step += changes / 13) {
    SCOPED_TRACE("killed before change " + std::to_string(step) + " of " + std::to_string(changes));
    restore(wc.trunk(), before);
    ASSERT_EQ(wc.trunk_status(), (std::map<std::string, std::string>{}));
    const DriverRun run = run_driver(plugin, trunk, step, count_file);
    ASSERT_TRUE(run.killed);

    // Before anything repairs it: no staged copy and no file set aside is in trunk, and svn
    // reports no path that is neither old nor planned.
    const auto crashed = velmo::test::snapshot(wc.trunk());
    for (const auto& [path, value] : crashed) EXPECT_TRUE(known.contains(path)) << path;
    for (const auto& [path, item] : wc.trunk_status()) EXPECT_TRUE(known.contains(path)) << path << " " << item;
    if (crashed != before && crashed != planned) ++caught_in_between;

    // Every third time the repair itself is killed at its second change; the next one still works.
    if (step % 3 == 1) {
      ASSERT_TRUE(run_driver(plugin, trunk, 2, count_file).killed);
      for (const auto& [path, value] : velmo::test::snapshot(wc.trunk())) EXPECT_TRUE(known.contains(path)) << path;
    }

    // The next plan (or, every other time, an apply) settles it first.
    if (step % 2 == 0) {
      ASSERT_TRUE(wp_sync_plan(plugin, trunk).has_value());
    } else {
      ASSERT_TRUE(wp_sync_apply(plugin, trunk, {}).has_value());
    }
    const auto settled = velmo::test::snapshot(wc.trunk());
    if (settled == before) {
      ++rolled_back;
    } else {
      EXPECT_SAME_TREE(settled, planned);
      ++finished;
    }
    EXPECT_FALSE(fs::exists(pending));
  }
  // The kills landed while copies were staged, while trunk changed, and after it was done.
  EXPECT_GT(rolled_back, 0);
  EXPECT_GT(finished, 0);
  EXPECT_GT(caught_in_between, 0);
}

}  // namespace
