// The pair typed for one server never reaches another: two svnserve servers that know different
// users (the other one answers "Can't get username or password" when it is sent nothing, and
// "Username not found" when it is sent the pair), and a file:// repository, whose commits would
// be recorded under the pair's user name.
#include <gtest/gtest.h>

#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "svn/changes.hpp"
#include "svn/credential_scope.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* no_credentials = "Can't get username or password";
constexpr const char* unknown_user = "Username not found";

class PairScope : public ::testing::Test {
 protected:
  static std::string server_of(const Svnserve& server) { return "svn://127.0.0.1:" + std::to_string(server.port()); }

  void SetUp() override {
    svn::testing::clear_runner_overrides();
    svn::detail::testing::forget_repository_roots();
    make_repository(temp / "a" / "project");
    svn({"mkdir", "-m", "layout", "--", "file://" + (temp / "a" / "project").string() + "/trunk"});
    // The same repository (same UUID) on B, so a working copy can be relocated there.
    run_checked({"svnadmin", "hotcopy", (temp / "a" / "project").string(), (temp / "b" / "project").string()});
    local_url = make_repository(temp / "local" / "repo");
    checkout(local_url, local_wc);
    ASSERT_TRUE(svn::svn_checkout(a.url("project"), wc_a.string(), "ana", "pw-ana-A", std::nullopt));
    ASSERT_TRUE(svn::svn_checkout(b.url("project"), wc_b.string(), "bob", "pw-bob-B", std::nullopt));
    ASSERT_TRUE(svn::svn_set_credentials("ana", "pw-ana-A", server_of(a)));
  }
  void TearDown() override {
    (void)svn::svn_set_credentials("", "");
    svn::detail::testing::forget_repository_roots();
  }

  // B was sent nothing: not the pair (which B would answer with "Username not found").
  static void expect_nothing_sent(const svn::TextResult& run, const std::string& what) {
    ASSERT_FALSE(run) << what;
    EXPECT_NE(run.error().find(no_credentials), std::string::npos) << what << ": " << run.error();
    EXPECT_EQ(run.error().find(unknown_user), std::string::npos) << what << ": " << run.error();
  }

  // Nothing of svn's own store helps: it keeps no password here.
  ScopedHome home{false};
  TempFolder temp;
  Svnserve a{temp / "a", {{"ana", "pw-ana-A"}}, "A"};
  Svnserve b{temp / "b", {{"bob", "pw-bob-B"}}, "B"};
  fs::path wc_a = temp / "wc-a";
  fs::path wc_b = temp / "wc-b";
  fs::path local_wc = temp / "wc-local";
  std::string local_url;
};

TEST_F(PairScope, TheOtherServerIsSentNothingByURLOrByWorkingCopy) {
  ASSERT_TRUE(svn::svn_info(a.url("project/trunk"))) << "the pair works on its own server";
  ASSERT_TRUE(svn::svn_update(wc_a.string()));

  expect_nothing_sent(svn::svn_cat(b.url("project/trunk/none"), std::nullopt), "cat of B");
  const fs::path exported = temp / "exported";
  expect_nothing_sent(svn::svn_export(b.url("project/trunk"), exported.string()), "export from B");
  expect_nothing_sent(svn::svn_update(wc_b.string()), "update of a working copy of B");
  // A copy whose destination is on B, and the check of that destination.
  auto on_a = svn::svn_copy(a.url("project/trunk"), a.url("project/tag-1.0"), "m");
  ASSERT_TRUE(on_a) << "a copy on the pair's own server carries it: " << on_a.error();
  // svnmucc refuses a copy between two repositories before it asks either for anything; svn's copy
  // would ask B. Either way B must not be sent the pair.
  auto to_b = svn::svn_copy(a.url("project/trunk"), b.url("project/tags/1.0"), "m");
  ASSERT_FALSE(to_b);
  EXPECT_EQ(to_b.error().find(unknown_user), std::string::npos) << to_b.error();
  auto destination = svn::svn_info(b.url("project/tags/1.0"));
  ASSERT_FALSE(destination);
  EXPECT_NE(destination.error().find(no_credentials), std::string::npos) << destination.error();
}

TEST_F(PairScope, ACommitInAFileWorkingCopyIsNotRecordedUnderThePairsUser) {
  write_file(local_wc / "a.txt", "uno\n");
  ASSERT_TRUE(svn::svn_add({(local_wc / "a.txt").string()}));
  auto committed = svn::svn_commit({local_wc.string()}, "primero");
  ASSERT_TRUE(committed) << committed.error();
  const std::string author = svn({"log", "-q", "-l1", "--", local_url + "@"});
  EXPECT_EQ(author.find("| ana |"), std::string::npos) << author;
}

TEST_F(PairScope, ARelocatedWorkingCopyIsLookedUpAgain) {
  ASSERT_TRUE(svn::svn_update(wc_a.string()));  // its repository, A, is now kept
  auto relocated =
      svn::run_svn_text({.subcommand = "relocate",
                         .operands = {"svn://127.0.0.1:" + std::to_string(a.port()), server_of(b), wc_a.string()},
                         .credentials = svn::Credentials{"bob", "pw-bob-B"}});
  ASSERT_TRUE(relocated) << relocated.error();
  expect_nothing_sent(svn::svn_update(wc_a.string()), "update after the relocate to B");
}

// Outside Velmo, with the plain svn: a relocate of A's working copy to B, and a folder replaced by
// a checkout of B. Each is seen at the next run, and a pair then set for B serves it.
TEST_F(PairScope, AWorkingCopyChangedOutsideVelmoIsLookedUpAgain) {
  ASSERT_TRUE(svn::svn_update(wc_a.string()));  // its repository, A, is now kept
  run_checked({"svn", "relocate", "--non-interactive", "--username", "bob", "--password", "pw-bob-B", "--",
               server_of(a), server_of(b), wc_a.string()});
  expect_nothing_sent(svn::svn_update(wc_a.string()), "update after a relocate to B");
  ASSERT_TRUE(svn::svn_set_credentials("bob", "pw-bob-B", server_of(b)));
  auto with_b = svn::svn_update(wc_a.string());
  EXPECT_TRUE(with_b) << with_b.error();

  ASSERT_TRUE(svn::svn_set_credentials("ana", "pw-ana-A", server_of(a)));
  const fs::path replaced = temp / "replaced";
  ASSERT_TRUE(svn::svn_checkout(a.url("project"), replaced.string(), std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(svn::svn_update(replaced.string()));
  fs::remove_all(replaced);
  run_checked({"svn", "checkout", "--non-interactive", "--username", "bob", "--password", "pw-bob-B", "--",
               b.url("project"), replaced.string()});
  expect_nothing_sent(svn::svn_update(replaced.string()), "update of a folder now holding a checkout of B");
}

// "^/" in a merge's source is read against the merge's own working copy, wherever Velmo runs.
TEST_F(PairScope, AMergeFromARepositoryRelativeSourceCarriesThePairOfItsTarget) {
  svn({"copy", "-m", "branch", "--", "file://" + (temp / "a" / "project").string() + "/trunk",
       "file://" + (temp / "a" / "project").string() + "/branch"});
  ASSERT_TRUE(svn::svn_update(wc_a.string()));
  auto merged = svn::svn_merge("^/branch", (wc_a / "trunk").string(), std::nullopt, true);
  EXPECT_TRUE(merged) << merged.error();
}

// A link inside A's working copy that leads into B's: svn follows it, so the pair of A stays home.
TEST_F(PairScope, APathThroughALinkIsJudgedWhereItLeads) {
  fs::create_directory_symlink(wc_b / "trunk", wc_a / "linkB");
  expect_nothing_sent(svn::svn_update((wc_a / "linkB").string()), "update of A/linkB");
  auto log = svn::svn_log((wc_a / "linkB").string(), 5);
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().find(unknown_user), std::string::npos) << log.error();
}

// A selection too long for the command line goes to svn in a targets file: the rule reads the
// paths listed there too, so the pair still reaches its own server and still never another.
TEST_F(PairScope, ALongSelectionCarriesThePairOnlyToItsOwnServer) {
  auto long_selection = [](const fs::path& folder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 120; ++i) {
      const fs::path file =
          folder / ("a-file-with-a-name-long-enough-to-need-a-targets-file-" + std::to_string(i) + ".txt");
      write_file(file, "x\n");
      paths.push_back(file.string());
    }
    return paths;
  };
  const auto in_a = long_selection(wc_a / "trunk");
  ASSERT_TRUE(svn::svn_add(in_a));
  auto committed = svn::svn_commit(in_a, "many files");
  ASSERT_TRUE(committed) << committed.error();

  const auto in_b = long_selection(wc_b / "trunk");
  ASSERT_TRUE(svn::svn_add(in_b));
  expect_nothing_sent(svn::svn_commit(in_b, "many files"), "a long commit in a working copy of B");
}

}  // namespace
}  // namespace velmo::test
