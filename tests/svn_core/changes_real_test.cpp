// Working-copy changes against a real repository, with names svn would otherwise misread.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "svn/changes.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {
namespace {

using namespace svn;

// Each test gets its own home folder, temporary folder and repository with a checkout; members are
// built in declaration order and destroyed in reverse, so the repository goes before the temporary
// folder holding it.
class RealChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    // Overrides left by an earlier test are cleared so the svn wrappers run the real program here.
    svn::testing::clear_runner_overrides();
    repo = make_repository_with_checkout(temp.path());
  }
  std::string wc(const std::string& name) const { return (repo.wc / name).string(); }
  // Quotes the path with "--" and a trailing "@" so a leading '-' or an '@' in the name is taken
  // literally, then keeps only the first status column: "A", "D", "M", "C", "?", or "" when svn
  // prints nothing.
  std::string status_of(const std::string& name) const { return svn({"status", "--", wc(name) + "@"}).substr(0, 1); }

  ScopedHome home;
  TempFolder temp;
  RepositoryWithCheckout repo;
};

// Each name trips a different reading: an '@' taken as a peg revision, a leading '-' taken as an
// option, or a space inside the name.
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
  // The folder is restored before the assertion, so a failed commit cannot leave the process in
  // the working copy for later steps.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_NE(svn({"log", "--", repo.url + "@"}).find("-weird"), std::string::npos);

  // An empty message and one that is the operand marker are messages too.
  write_file(repo.wc / "-weird", "again\n");
  // Credentials are set only around this commit and cleared before its result is checked, so a
  // failure cannot leave them set for the commits that follow.
  ASSERT_TRUE(svn_set_credentials("ana", "unused on file://"));
  auto marker = svn_commit({wc("-weird")}, "--");
  ASSERT_TRUE(svn_set_credentials("", ""));
  ASSERT_TRUE(marker) << marker.error();
  // The message must appear as its own line of the log, not swallowed as the end of options.
  EXPECT_NE(svn({"log", "-l1", "--", repo.url + "@"}).find("\n--\n"), std::string::npos);
  write_file(repo.wc / "-weird", "and again\n");
  ASSERT_TRUE(svn_commit({wc("-weird")}, ""));

  // The lock comment is itself a file name of the working copy and must stay a comment.
  auto locked = svn_lock({wc("logo@2x.png"), wc("-weird")}, "logo@2x.png");
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_NE(svn({"info", "--", wc("-weird") + "@"}).find("Lock Owner"), std::string::npos);
  auto unlocked = svn_unlock({wc("logo@2x.png"), wc("-weird")});
  ASSERT_TRUE(unlocked) << unlocked.error();
  EXPECT_EQ(svn({"info", "--", wc("-weird") + "@"}).find("Lock Owner"), std::string::npos);

  // Both files were committed above, so the delete schedules them and removes "with space.txt"
  // from disk.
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
  // If "@2" were read as a peg revision, the revert would reach "k.txt" instead; the second check
  // proves it did not.
  auto reverted = svn_revert({wc("k.txt@2")}, std::nullopt);
  ASSERT_TRUE(reverted) << reverted.error();
  EXPECT_EQ(read_file_bytes(repo.wc / "k.txt@2"), "one\n");
  EXPECT_EQ(read_file_bytes(repo.wc / "k.txt"), "changed too\n");

  std::filesystem::create_directories(repo.wc / "dir@x");
  write_file(repo.wc / "dir@x" / "f", "f\n");
  ASSERT_TRUE(svn_add({wc("dir@x")}));
  write_file(repo.wc / "dir@x" / "f", "g\n");
  // "dir@x" was only added, never committed, so a revert with true rather than nullopt unschedules
  // the folder and its child, leaving it unversioned.
  ASSERT_TRUE(svn_revert({wc("dir@x")}, true));
  EXPECT_EQ(status_of("dir@x"), "?");

  auto updated = svn_update(wc("k.txt@2"));
  ASSERT_TRUE(updated) << updated.error();
  // The single commit above made revision 1, and the update of "k.txt@2" must report it.
  EXPECT_NE(updated->find("At revision 1"), std::string::npos) << *updated;
  auto cleaned = svn_cleanup(repo.wc.string());
  ASSERT_TRUE(cleaned) << cleaned.error();
}

TEST_F(RealChanges, AConflictIsResolvedWithTheChosenSide) {
  write_file(repo.wc / "c@1.txt", "base\n");
  ASSERT_TRUE(svn_add({wc("c@1.txt")}));
  ASSERT_TRUE(svn_commit({wc("c@1.txt")}, "base"));
  // A second checkout commits "theirs" over the same base, so the local "mine" edit conflicts on
  // the next update.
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
  // "mine-full" keeps the local text, which now differs from the repository's "theirs", so the
  // file shows as modified.
  EXPECT_EQ(status_of("c@1.txt"), "M");
}

TEST_F(RealChanges, ACommitWhoseSvnIsKilledAfterTheRevisionStandsSaysSo) {
  // On file:// the repository's hooks are children of svn itself: this one kills it once the
  // revision exists, before svn can tell.
  const auto hook = temp / "repo" / "hooks" / "post-commit";
  // $PPID in the hook is the svn process that ran it; the file is then made executable for its
  // owner, as svn needs to run it.
  write_file(hook, "#!/bin/sh\nkill -KILL $PPID\n");
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  write_file(repo.wc / "k.txt", "k\n");
  ASSERT_TRUE(svn_add({wc("k.txt")}));
  auto committed = svn_commit({wc("k.txt")}, "killed");
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(),
            "svn terminó por la señal 9 antes de acabar. La operación puede haber quedado a medias, o estar ya "
            "hecha en el servidor: ejecuta Cleanup y después Update.");
  // The revision exists despite the failure, which is what the error message warns about.
  EXPECT_NE(svn({"log", "-l1", "--", repo.url + "@"}).find("killed"), std::string::npos);
}

// A commit at depth "empty" of the listed paths, one case a working copy: what stays changed
// afterwards (svn status, relative paths) and what the repository holds.
struct ExactCommitCase {
  const char* name;
  // Applies this case's changes to a working copy that already holds the base tree.
  std::function<void(const std::filesystem::path&)> change;
  std::vector<std::string> ticked;  // relative to the working copy; "." is its root
  std::vector<std::string> left;    // "<status> <path>" still local after the commit
  std::vector<std::string> listed;  // svn list -R of the repository after it
};

TEST_F(RealChanges, ACommitAtDepthEmptyTakesTheListedPathsOnly) {
  // Builds the base tree and updates after committing, so every case starts from a working copy at
  // one revision.
  auto commit_all = [](const std::filesystem::path& wc) {
    write_file(wc / "a.txt", "a\n");
    write_file(wc / "b.txt", "b\n");
    write_file(wc / "dir" / "x.txt", "x\n");
    write_file(wc / "dir" / "sub" / "y.txt", "y\n");
    write_file(wc / "src" / "s.txt", "s\n");
    svn({"add", "--", (wc / "a.txt").string(), (wc / "b.txt").string(), (wc / "dir").string(), (wc / "src").string()});
    svn({"commit", "-m", "base", "--", wc.string()});
    svn({"update", "--", wc.string()});
  };
  auto in = [](const std::filesystem::path& wc, const char* name) { return (wc / name).string(); };
  // Sorted output of svn list -R, folders ending in "/", for a repository holding only the base
  // tree.
  const std::vector<std::string> base = {"a.txt",         "b.txt",     "dir/", "dir/sub/",
                                         "dir/sub/y.txt", "dir/x.txt", "src/", "src/s.txt"};
  // In the first case the root's property and a.txt are committed at depth empty, so b.txt stays
  // "M" and the listing stays at base; in the replaced folder case, "dir" goes without its added
  // child, so the old files vanish and "dir/t.txt" stays "A".
  const ExactCommitCase cases[] = {
      {"a property change of the root and one of two modified files",
       [&](const auto& wc) {
         svn({"propset", "svn:ignore", "*.log", "--", wc.string()});
         write_file(wc / "a.txt", "a2\n");
         write_file(wc / "b.txt", "b2\n");
       },
       {".", "a.txt"},
       {"M b.txt"},
       base},
      {"an added folder with one of its children",
       [&](const auto& wc) {
         write_file(wc / "new" / "n.txt", "n\n");
         write_file(wc / "new" / "deep" / "d.txt", "d\n");
         svn({"add", "--", in(wc, "new")});
       },
       {"new", "new/n.txt"},
       {"A new/deep", "A new/deep/d.txt"},
       {"a.txt", "b.txt", "dir/", "dir/sub/", "dir/sub/y.txt", "dir/x.txt", "new/", "new/n.txt", "src/", "src/s.txt"}},
      {"an added folder without its children",
       [&](const auto& wc) {
         write_file(wc / "new" / "n.txt", "n\n");
         svn({"add", "--", in(wc, "new")});
       },
       {"new"},
       {"A new/n.txt"},
       {"a.txt", "b.txt", "dir/", "dir/sub/", "dir/sub/y.txt", "dir/x.txt", "new/", "src/", "src/s.txt"}},
      {"a deleted folder",
       [&](const auto& wc) {
         svn({"delete", "--", in(wc, "dir")});
       },
       {"dir"},
       {},
       {"a.txt", "b.txt", "src/", "src/s.txt"}},
      {"a copied folder with a modified child left out",
       [&](const auto& wc) {
         svn({"copy", "--", in(wc, "src"), in(wc, "copy")});
         write_file(wc / "copy" / "s.txt", "changed\n");
       },
       {"copy"},
       {"M copy/s.txt"},
       {"a.txt", "b.txt", "copy/", "copy/s.txt", "dir/", "dir/sub/", "dir/sub/y.txt", "dir/x.txt", "src/",
        "src/s.txt"}},
      {"a replaced folder",
       [&](const auto& wc) {
         svn({"delete", "--", in(wc, "dir")});
         write_file(wc / "dir" / "t.txt", "t\n");
         svn({"add", "--", in(wc, "dir")});
       },
       {"dir"},
       {"A dir/t.txt"},
       {"a.txt", "b.txt", "dir/", "src/", "src/s.txt"}},
      {"a folder replaced by a copy",
       [&](const auto& wc) {
         svn({"delete", "--", in(wc, "dir")});
         svn({"copy", "--", in(wc, "src"), in(wc, "dir")});
       },
       {"dir"},
       {},
       {"a.txt", "b.txt", "dir/", "dir/s.txt", "src/", "src/s.txt"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh repository per case, in "case0", "case1" and so on, keeps one case's commits out of
    // the next.
    const auto made = make_repository_with_checkout(temp.path() / ("case" + std::to_string(n++)));
    commit_all(made.wc);
    c.change(made.wc);
    std::vector<std::string> ticked;
    // "." stands for the working copy root itself; every other entry is joined onto it.
    for (const auto& p : c.ticked) ticked.push_back(p == "." ? made.wc.string() : (made.wc / p).string());
    auto committed = svn_commit(ticked, "exact", "empty");
    ASSERT_TRUE(committed) << committed.error();
    auto status = svn_status(made.wc.string());
    ASSERT_TRUE(status) << status.error();
    std::vector<std::string> left;
    for (const auto& item : *status)
      left.push_back(std::string(1, static_cast<char>(std::toupper(item.status[0]))) + " " +
                     item.path.substr(made.wc.string().size() + 1));
    EXPECT_EQ(left, c.left);
    std::vector<std::string> listed;
    std::istringstream lines(svn({"list", "-R", "--", made.url + "@"}));
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    EXPECT_EQ(listed, c.listed);
  }
}

// Sets an environment variable of this process while it lives.
class ScopedEnv {
 public:
  // Keeps any earlier value so the destructor can restore it, and unsets the variable only when
  // none existed; the name pointer is kept, not copied, so it must outlive the object, as string
  // literals do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST_F(RealChanges, TensOfThousandsOfPathsAreRevertedThroughATargetsFile) {
  // 50,000 paths of this length are over 4 MB: far beyond what one command line may hold.
  const auto folder = repo.wc / "many";
  std::vector<std::string> paths;
  for (int i = 0; i < 50000; ++i) {
    const auto file = folder / ("a-file-with-a-rather-long-name-" + std::to_string(i) + ".txt");
    write_file(file, "");
    paths.push_back(file.string());
  }
  svn({"add", "--", folder.string() + "@"});
  // svn_revert writes its targets file under TMPDIR, so a private folder lets the last check see
  // that nothing is left behind.
  std::filesystem::create_directories(temp / "tmp");
  const ScopedEnv tmpdir("TMPDIR", (temp / "tmp").string());
  auto reverted = svn_revert(paths, std::nullopt);
  // Only the start of the error is shown, since a message about 50,000 paths could be huge.
  ASSERT_TRUE(reverted) << reverted.error().substr(0, 500);
  // The last and the first files both came back unversioned, so no part of the list was lost.
  EXPECT_EQ(status_of("many/a-file-with-a-rather-long-name-49999.txt"), "?");
  EXPECT_EQ(status_of("many/a-file-with-a-rather-long-name-0.txt"), "?");
  EXPECT_TRUE(std::filesystem::is_empty(temp / "tmp"));  // the targets file is gone
}

TEST_F(RealChanges, ALongListKeepsNamesATargetsFileWouldChangeOnTheCommandLine) {
  // svn strips white space around each line of a targets file and splits it at line breaks.
  const std::vector<std::string> odd = {" lead.txt",   "  two-spaces.txt", "trail.txt ",
                                        "logo@2x.png", "-weird",           "ñandú.txt"};
  // Relative to the working copy, so a name's first character is the path's first character.
  std::vector<std::string> paths = odd;
  // A thousand fillers make the list long; each file's content is its own name.
  for (int i = 0; i < 1000; ++i) paths.push_back("filler-" + std::to_string(i) + ".txt");
  for (const auto& name : paths) write_file(repo.wc / name, name);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(repo.wc);
  auto added = svn_add(paths);
  // The commit runs only if the add worked, else it carries the add's error; the folder is
  // restored before either assertion.
  auto committed = added ? svn_commit(paths, "many") : added;
  std::filesystem::current_path(previous);
  ASSERT_TRUE(added) << added.error();
  ASSERT_TRUE(committed) << committed.error();
  // A leading line break lets the first listed name match the "\n" + name + "\n" pattern too.
  const std::string listed = "\n" + svn({"list", "--", repo.url + "@"});
  for (const auto& name : odd) EXPECT_NE(listed.find("\n" + name + "\n"), std::string::npos) << name;
  EXPECT_NE(listed.find("\nfiller-999.txt\n"), std::string::npos);
}

TEST_F(RealChanges, APathHoldingANulIsRefusedWholeHoweverLongTheList) {
  // svn would read a targets file's line only up to the NUL ("b") and drop every line after it.
  std::vector<std::string> names = {"b"};
  for (int i = 0; i < 2000; ++i) names.push_back("other-" + std::to_string(i) + ".txt");
  for (const auto& name : names) write_file(repo.wc / name, name);
  svn({"add", "--force", "--", repo.wc.string()});
  svn({"commit", "-m", "files", "--", repo.wc.string()});
  // The length-taking constructor keeps the NUL and the ".orig" after it inside the string.
  const std::string with_nul = wc("b") + std::string("\0.orig", 6);
  std::vector<std::string> long_list = {with_nul};
  for (size_t i = 1; i < names.size(); ++i) long_list.push_back(wc(names[i]));
  // A two-path list and the 2000-path list must get the same refusal, so the check cannot depend
  // on how long the list is.
  for (const auto& paths : {std::vector<std::string>{with_nul, wc("other-1.txt")}, long_list}) {
    SCOPED_TRACE(paths.size());
    EXPECT_EQ(svn_delete(paths),
              std::unexpected(std::string("No se pudo ejecutar 'svn' (an argument holds a NUL byte).")));
  }
  // Every file stays committed and unscheduled, so nothing from either refused list was deleted.
  EXPECT_EQ(svn({"status", "--", repo.wc.string()}), "");
}

TEST_F(RealChanges, NonAsciiNamesWorkUnderTheCLocale) {
  write_file(repo.wc / "ñandú.txt", "n\n");
  // Under the C locale, svn must still handle the non-ASCII name in status, add and commit.
  const ScopedEnv all("LC_ALL", "C");
  auto status = svn_status(repo.wc.string());
  ASSERT_TRUE(status) << status.error();
  // Only the new unversioned file is reported.
  ASSERT_EQ(status->size(), 1u);
  ASSERT_TRUE(svn_add({wc("ñandú.txt")}));
  auto committed = svn_commit({wc("ñandú.txt")}, "ñ");
  ASSERT_TRUE(committed) << committed.error();
  // svn's messages stay in the language of the locale asked for.
  auto missing = svn_add({wc("falta.txt")});
  ASSERT_FALSE(missing);
  // Under the C locale, svn's messages are in English.
  EXPECT_NE(missing.error().find("not found"), std::string::npos) << missing.error();
}

TEST_F(RealChanges, SvnErrorsArePassedOnUnchanged) {
  auto result = svn_add({wc("missing.txt")});
  ASSERT_FALSE(result);
  // The error code and svn's trailing line break must both survive, showing the text was not
  // reworded.
  EXPECT_NE(result.error().find("E200009"), std::string::npos) << result.error();
  EXPECT_TRUE(result.error().ends_with("\n"));
}

}  // namespace
}  // namespace velmo::test
