// Working-copy changes against a real repository, with names svn would otherwise misread.
#include <gtest/gtest.h>

#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "svn/changes.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {
namespace {

using namespace svn;

class RealChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    svn::testing::clear_runner_overrides();
    repo = make_repository_with_checkout(temp.path());
  }
  std::string wc(const std::string& name) const { return (repo.wc / name).string(); }
  std::string status_of(const std::string& name) const {
    return svn({"status", "--", wc(name) + "@"}).substr(0, 1);
  }

  ScopedHome home;
  TempFolder temp;
  RepositoryWithCheckout repo;
};

const std::vector<std::string> odd_names = {"logo@2x.png", "k.txt@2", "-weird", "with space.txt"};

TEST_F(RealChanges, OddNamesAreAddedCommittedLockedAndDeleted) {
  std::vector<std::string> paths;
  for (const auto& name : odd_names) {
    write_file(repo.wc / name, name + "\n");
    paths.push_back(wc(name));
  }
  auto added = svn_add(paths);
  ASSERT_TRUE(added) << added.error();
  for (const auto& name : odd_names) EXPECT_EQ(status_of(name), "A") << name;

  // A message that names a file of the current folder is still a message.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(repo.wc);
  auto committed = svn_commit(paths, "-weird");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_NE(svn({"log", "--", repo.url + "@"}).find("-weird"), std::string::npos);

  // An empty message and one that is the operand marker are messages too.
  write_file(repo.wc / "-weird", "again\n");
  ASSERT_TRUE(svn_set_credentials("ana", "unused on file://"));
  auto marker = svn_commit({wc("-weird")}, "--");
  ASSERT_TRUE(svn_set_credentials("", ""));
  ASSERT_TRUE(marker) << marker.error();
  EXPECT_NE(svn({"log", "-l1", "--", repo.url + "@"}).find("\n--\n"), std::string::npos);
  write_file(repo.wc / "-weird", "and again\n");
  ASSERT_TRUE(svn_commit({wc("-weird")}, ""));

  auto locked = svn_lock({wc("logo@2x.png"), wc("-weird")}, "logo@2x.png");
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_NE(svn({"info", "--", wc("-weird") + "@"}).find("Lock Owner"), std::string::npos);
  auto unlocked = svn_unlock({wc("logo@2x.png"), wc("-weird")});
  ASSERT_TRUE(unlocked) << unlocked.error();
  EXPECT_EQ(svn({"info", "--", wc("-weird") + "@"}).find("Lock Owner"), std::string::npos);

  auto deleted = svn_delete({wc("k.txt@2"), wc("with space.txt")});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(status_of("k.txt@2"), "D");
  EXPECT_FALSE(std::filesystem::exists(repo.wc / "with space.txt"));
}

TEST_F(RealChanges, RevertUpdateAndCleanupActOnTheNamedFileOnly) {
  write_file(repo.wc / "k.txt@2", "one\n");
  write_file(repo.wc / "k.txt", "other\n");
  ASSERT_TRUE(svn_add({wc("k.txt@2"), wc("k.txt")}));
  ASSERT_TRUE(svn_commit({repo.wc.string()}, "first"));
  write_file(repo.wc / "k.txt@2", "changed\n");
  write_file(repo.wc / "k.txt", "changed too\n");
  auto reverted = svn_revert({wc("k.txt@2")}, std::nullopt);
  ASSERT_TRUE(reverted) << reverted.error();
  EXPECT_EQ(read_file_bytes(repo.wc / "k.txt@2"), "one\n");
  EXPECT_EQ(read_file_bytes(repo.wc / "k.txt"), "changed too\n");

  std::filesystem::create_directories(repo.wc / "dir@x");
  write_file(repo.wc / "dir@x" / "f", "f\n");
  ASSERT_TRUE(svn_add({wc("dir@x")}));
  write_file(repo.wc / "dir@x" / "f", "g\n");
  ASSERT_TRUE(svn_revert({wc("dir@x")}, true));
  EXPECT_EQ(status_of("dir@x"), "?");

  auto updated = svn_update(wc("k.txt@2"));
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_NE(updated->find("At revision 1"), std::string::npos) << *updated;
  auto cleaned = svn_cleanup(repo.wc.string());
  ASSERT_TRUE(cleaned) << cleaned.error();
}

TEST_F(RealChanges, AConflictIsResolvedWithTheChosenSide) {
  write_file(repo.wc / "c@1.txt", "base\n");
  ASSERT_TRUE(svn_add({wc("c@1.txt")}));
  ASSERT_TRUE(svn_commit({wc("c@1.txt")}, "base"));
  const auto other = temp / "other";
  checkout(repo.url, other);
  write_file(other / "c@1.txt", "theirs\n");
  svn({"commit", "-m", "theirs", "--", (other / "c@1.txt").string() + "@"});
  write_file(repo.wc / "c@1.txt", "mine\n");
  ASSERT_TRUE(svn_update(repo.wc.string()));
  EXPECT_EQ(status_of("c@1.txt"), "C");
  auto resolved = svn_resolve({wc("c@1.txt")}, "mine-full");
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(read_file_bytes(repo.wc / "c@1.txt"), "mine\n");
  EXPECT_EQ(status_of("c@1.txt"), "M");
}

TEST_F(RealChanges, SvnErrorsArePassedOnUnchanged) {
  auto result = svn_add({wc("missing.txt")});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("E200009"), std::string::npos) << result.error();
  EXPECT_TRUE(result.error().ends_with("\n"));
}

}  // namespace
}  // namespace velmo::test
