// The queries against the real svn: a repository and working copy with names that svn would read
// a peg revision from ("logo@2x.png", "k.txt@2"), spaces, a changelist, a local change, a binary
// property, and an svnserve with a passwd file for the login.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "support/temp_folder.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::svn {
namespace {

using test::svn;
using test::write_file;

// True when part occurs anywhere in text. The error checks use it to find an svn error code inside
// a longer message without depending on the rest of the wording.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds one repository and working copy for the whole suite, since every test here only queries
// them. SetUpTestSuite commits two revisions and then leaves local changes. TearDown runs after
// each test and clears the stored login pair.
class RealQueries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs before the first svn command of the suite, so runner overrides left by other suites
    // cannot change how these queries run.
    testing::clear_runner_overrides();
    // These are raw pointers because they must live from SetUpTestSuite to TearDownTestSuite,
    // outside any one test object.
    home_ = new test::ScopedHome(false);
    temp_ = new test::TempFolder();
    auto made = test::make_repository_with_checkout(temp_->path());
    url_ = made.url;
    wc_ = made.wc.string();
    write_file(made.wc / "a.txt", "line one\nline two\nline three\n");
    write_file(made.wc / "logo@2x.png", "png\n");
    write_file(made.wc / "k.txt@2", "k one\n");
    write_file(made.wc / "sub dir" / "f.txt", "f\n");
    write_file(made.wc / "-n.txt", "n\n");
    // Each path ends in "@" so svn reads everything before that last "@" as the name; without it
    // "k.txt@2" would be read as k.txt at peg revision 2. The "--" keeps "-n.txt" from being read
    // as an option.
    svn({"add", "--", wc_ + "/a.txt@", wc_ + "/logo@2x.png@", wc_ + "/k.txt@2@", wc_ + "/sub dir@", wc_ + "/-n.txt@"});
    svn({"propset", "svn:mime-type", "image/png", "--", wc_ + "/logo@2x.png@"});
    // Revision 1 adds every file above. Its message has a blank line and an indented line, which
    // the log test expects back unchanged.
    svn({"commit", "-m", "First line\n\n  indented line\n", "--", wc_});
    write_file(made.wc / "k.txt@2", "k two\n");
    // Revision 2 changes only k.txt@2, so that file has one text at r1 ("k one") and another at r2
    // ("k two") for the cat, blame and diff tests.
    svn({"commit", "-m", "second", "--", wc_});
    // After the commits the working copy's base revisions are mixed. The update brings every path
    // to r2, which is why status and info report "2" even for files last changed in r1.
    svn({"update", "--", wc_});
    // Local state: a changed line, an added file, a file in a changelist, a binary property.
    write_file(made.wc / "a.txt", "line one\nline TWO changed\nline three\n");
    write_file(made.wc / "added.txt", "new\n");
    write_file(made.wc / "c.txt", "c\n");
    svn({"add", "--", wc_ + "/added.txt", wc_ + "/c.txt"});
    // c.txt goes into a changelist so that status shows it after the entries of the target.
    svn({"changelist", "release one", "--", wc_ + "/c.txt"});
    // The value is six bytes and includes 0xFF and a zero byte. The explicit length keeps the zero
    // byte. The literal is split so that the "\x00" escape ends there; otherwise "abc" would be
    // read as more hex digits.
    write_file(temp_->path() / "bin.value", std::string("\x01\xff\x00"
                                                        "abc",
                                                        6));
    // -F reads the value from the file. A command-line argument ends at its first zero byte, so it
    // could not carry this value.
    svn({"propset", "bin", "-F", (temp_->path() / "bin.value").string(), "--", wc_ + "/a.txt"});
  }
  static void TearDownTestSuite() {
    // The objects are deleted in the reverse of their creation order.
    delete temp_;
    delete home_;
  }
  // Clears any login pair a test stored, so it cannot reach the next test.
  void TearDown() override { (void)svn_set_credentials("", ""); }

  static inline test::ScopedHome* home_ = nullptr;
  static inline test::TempFolder* temp_ = nullptr;
  static inline std::string url_;
  static inline std::string wc_;
};

TEST_F(RealQueries, StatusListsChangelistEntriesAfterTheTarget) {
  auto items = svn_status(wc_);
  ASSERT_TRUE(items) << items.error();
  // Added files report revision "-1", and a.txt reports "2" because of the update. c.txt comes
  // last because it is listed under its changelist, after the entries of the target.
  std::vector<StatusItem> expected = {
      {wc_ + "/a.txt", "modified", "2"},
      {wc_ + "/added.txt", "added", "-1"},
      {wc_ + "/c.txt", "added", "-1"},
  };
  EXPECT_EQ(*items, expected);
  // k.txt@2 has no local change, so the list is empty. Success also shows the name was not read as
  // k.txt at peg revision 2.
  auto one = svn_status(wc_ + "/k.txt@2");
  ASSERT_TRUE(one) << one.error();
  EXPECT_TRUE(one->empty());
}

TEST_F(RealQueries, InfoOfAnAddedFileAndOfANameWithAnAt) {
  auto added = svn_info(wc_ + "/added.txt");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->url, url_ + "/added.txt");
  EXPECT_EQ(added->root, url_);
  // Only the presence of a revision is checked for an added, uncommitted file, not its value.
  EXPECT_TRUE(added->revision.has_value());
  auto logo = svn_info(wc_ + "/logo@2x.png");
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(logo->url, url_ + "/logo@2x.png");
  EXPECT_EQ(logo->revision, "2");
}

TEST_F(RealQueries, ListOfTheRepository) {
  auto entries = svn_list(url_);
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  // The names come back sorted, so "-n.txt" comes first and "sub dir" comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"-n.txt", "a.txt", "k.txt@2", "logo@2x.png", "sub dir"}));
  // Index 2 is k.txt@2 in that order. Its size "6" is the byte count of "k two\n", its r2 text.
  const ListEntry& k = (*entries)[2];
  EXPECT_EQ(k.kind, "file");
  EXPECT_EQ(k.revision, "2");
  EXPECT_EQ(k.size, "6");
  EXPECT_TRUE(k.author.has_value() && k.date.has_value());
  // Index 4 is "sub dir", a folder, which has no size.
  EXPECT_EQ((*entries)[4].kind, "dir");
  EXPECT_FALSE((*entries)[4].size.has_value());
}

TEST_F(RealQueries, LogNewestFirstWithTheLinesOfAMessage) {
  // A limit of 10 is above the two revisions, so both come back.
  auto entries = svn_log(wc_, 10);
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].revision, "2");
  EXPECT_EQ((*entries)[0].msg, "second");
  EXPECT_EQ((*entries)[1].msg, "First line\n\n  indented line\n");
  // With a limit of 1, only the newest change to k.txt@2 comes back, and that is r2.
  auto k = svn_log(wc_ + "/k.txt@2", 1);
  ASSERT_TRUE(k) << k.error();
  ASSERT_EQ(k->size(), 1u);
  EXPECT_EQ((*k)[0].revision, "2");
  // svn refuses a limit above 2147483647 (E205000); the largest 32-bit one means "all".
  auto all = svn_log(wc_, 4294967295u);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->size(), 2u);
  // A limit of 0 is not "all" and not an empty list: it is an error that carries E200004.
  auto zero = svn_log(wc_, 0);
  ASSERT_FALSE(zero);
  EXPECT_TRUE(contains(zero.error(), "E200004")) << zero.error();
}

TEST_F(RealQueries, CatOfTheFileNamedAsWritten) {
  // Passing no revision and passing an empty revision both give the r2 text.
  EXPECT_EQ(svn_cat(wc_ + "/k.txt@2", std::nullopt), "k two\n");
  EXPECT_EQ(svn_cat(wc_ + "/k.txt@2", ""), "k two\n");
  // On a URL, revision "1" gives the first text, and "@2" stays part of the name.
  EXPECT_EQ(svn_cat(url_ + "/k.txt@2", "1"), "k one\n");
  EXPECT_EQ(svn_cat(url_ + "/logo@2x.png", std::nullopt), "png\n");
  auto missing = svn_cat(url_ + "/nothing", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(contains(missing.error(), "E")) << missing.error();
}

TEST_F(RealQueries, BlameShowsTheLocalChange) {
  // Blame of a working file includes the local edit made in SetUpTestSuite.
  auto lines = svn_blame(wc_ + "/a.txt");
  ASSERT_TRUE(lines) << lines.error();
  ASSERT_EQ(lines->size(), 3u);
  // The changed line has no commit and its text is the working file's, not the pristine one's.
  EXPECT_EQ((*lines)[1], (BlameLine{2, std::nullopt, std::nullopt, "line TWO changed"}));
  EXPECT_EQ((*lines)[0].revision, "1");
  EXPECT_EQ((*lines)[0].content, "line one");
  EXPECT_EQ((*lines)[2].content, "line three");
  auto committed = svn_blame(url_ + "/a.txt");
  ASSERT_TRUE(committed) << committed.error();
  ASSERT_EQ(committed->size(), 3u);
  EXPECT_EQ((*committed)[1].content, "line two");
  EXPECT_EQ((*committed)[1].revision, "1");
  auto k = svn_blame(wc_ + "/k.txt@2");
  ASSERT_TRUE(k) << k.error();
  ASSERT_EQ(k->size(), 1u);
  EXPECT_EQ((*k)[0].revision, "2");
  EXPECT_EQ((*k)[0].content, "k two");
}

TEST_F(RealQueries, ProplistDecodesABinaryValue) {
  auto props = svn_proplist(wc_ + "/a.txt");
  ASSERT_TRUE(props) << props.error();
  // The six bytes written come back as eight: 0xFF becomes three bytes, while 0x01 and the zero
  // byte stay as they are.
  EXPECT_EQ(*props, (std::vector<PropEntry>{{"bin", std::string("\x01\xEF\xBF\xBD\0abc", 8)}}));
  auto logo = svn_proplist(wc_ + "/logo@2x.png");
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(*logo, (std::vector<PropEntry>{{"svn:mime-type", "image/png"}}));
}

TEST_F(RealQueries, DiffsOfANameWithAnAt) {
  // This is the change made by r2 alone, read through a URL whose name contains "@2".
  auto change = svn_diff_change(url_ + "/k.txt@2", "2");
  ASSERT_TRUE(change) << change.error();
  EXPECT_TRUE(contains(*change, "-k one\n+k two\n")) << *change;
  auto revs = svn_diff_revs(wc_ + "/k.txt@2", "1", "2");
  ASSERT_TRUE(revs) << revs.error();
  EXPECT_TRUE(contains(*revs, "-k one\n+k two\n")) << *revs;
}

TEST_F(RealQueries, RelativeOperandsThatStartWithADash) {
  const auto previous = std::filesystem::current_path();
  // The current folder is restored before any ASSERT, because a failed ASSERT returns at once and
  // would leave later tests running inside the working copy.
  std::filesystem::current_path(wc_);
  auto info = svn_info("-n.txt");
  auto cat = svn_cat("-n.txt", std::nullopt);
  auto log = svn_log("-n.txt", 5);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->url, url_ + "/-n.txt");
  EXPECT_EQ(cat, "n\n");
  ASSERT_TRUE(log) << log.error();
  // There is one entry because -n.txt was only committed in r1.
  EXPECT_EQ(log->size(), 1u);
}

// svn exits with 0 on a folder that is not a working copy and only warns (W155007).
TEST_F(RealQueries, StatusOfAFolderThatIsNotAWorkingCopyIsAnError) {
  test::TempFolder plain;
  auto status = svn_status(plain.path().string());
  ASSERT_FALSE(status) << "answered " << status->size() << " entries";
  // The whole warning line, with the path, becomes the error text.
  EXPECT_EQ(status.error(), "svn: warning: W155007: '" + plain.path().string() + "' is not a working copy\n");
}

// A versioned link is annotated as svn keeps it, "link " and the target: never the bytes of the file
// it points to (outside the working copy), and never a read that waits on a pipe.
TEST(RealBlame, AVersionedLinkIsAnnotatedAsItsOwnText) {
  testing::clear_runner_overrides();
  test::ScopedHome home(false);
  test::TempFolder temp;
  auto made = test::make_repository_with_checkout(temp.path());
  // This file sits outside the working copy. Its text must never show up in what cat or blame
  // return.
  write_file(temp / "outside.txt", "secret\n");
  // Opening a FIFO for reading waits for a writer, so any query that followed the link would hang
  // the test.
  ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(temp / "outside.txt", made.wc / "to-file");
  std::filesystem::create_symlink(temp / "pipe", made.wc / "to-pipe");
  const std::string wc = made.wc.string();
  svn({"add", "--", wc + "/to-file@", wc + "/to-pipe@"});
  svn({"commit", "-m", "links", "--", wc});
  for (const auto& [name, target] : {std::pair{"to-file", temp / "outside.txt"}, std::pair{"to-pipe", temp / "pipe"}}) {
    const std::string link = wc + "/" + name;
    // svn keeps a link as the text "link " followed by its target, and cat returns exactly that.
    EXPECT_EQ(svn_cat(link, std::nullopt), "link " + target.string()) << name;
    auto lines = svn_blame(link);
    ASSERT_TRUE(lines) << name << ": " << lines.error();
    ASSERT_EQ(lines->size(), 1u) << name;
    EXPECT_EQ((*lines)[0].content, "link " + target.string()) << name;
    EXPECT_TRUE((*lines)[0].revision) << name;
  }
}

// A working copy of a branch deleted after its merge has no path at HEAD: its history is read from
// its own revision down; a URL gone at HEAD stays an error.
TEST(RealLog, AWorkingCopyOfADeletedBranchShowsItsHistoryFromItsOwnRevision) {
  testing::clear_runner_overrides();
  test::ScopedHome home(false);
  test::TempFolder temp;
  const std::string url = test::make_repository(temp / "repo");
  // r1 creates trunk and branches, r2 copies trunk to branches/b, and the checkout takes b at r2.
  // r3 then deletes the branch.
  svn({"mkdir", "-m", "layout", "--", url + "/trunk", url + "/branches"});
  svn({"copy", "-m", "branch b", "--", url + "/trunk", url + "/branches/b"});
  test::checkout(url + "/branches/b", temp / "wc");
  svn({"delete", "-m", "merged, so gone", "--", url + "/branches/b"});
  const std::string wc = (temp / "wc").string();

  // Only r2 and r1 come back, because the log is read from the working copy's own revision and not
  // from HEAD, where b no longer exists.
  auto log = svn_log(wc, 50);
  ASSERT_TRUE(log) << log.error();
  std::vector<std::string> messages;
  for (const auto& e : *log) messages.push_back(e.msg.value_or(""));
  EXPECT_EQ(messages, (std::vector<std::string>{"branch b", "layout"}));

  // The same branch named by its URL has no path at HEAD, so this is an error that carries
  // E160013.
  auto gone = svn_log(url + "/branches/b", 50);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(contains(gone.error(), "E160013")) << gone.error();
}

// Names, messages, authors and property values reach the records exactly as svn keeps them: a listed
// name must open that very file, and a property read back must be the value that was set.
TEST(RealExactTexts, NamesMessagesAndValuesKeepTheirWhiteSpace) {
  testing::clear_runner_overrides();
  test::ScopedHome home(false);
  test::TempFolder temp;
  auto made = test::make_repository_with_checkout(temp.path());
  const std::string wc = made.wc.string();
  // Three names that differ only by spaces: a trimmed name would open the wrong file, or no file.
  write_file(made.wc / " lead.txt", "with a leading space\n");
  write_file(made.wc / "lead.txt", "plain\n");
  write_file(made.wc / "trail.txt ", "with a trailing space\n");
  svn({"add", "--", wc + "/ lead.txt@", wc + "/lead.txt@", wc + "/trail.txt @"});
  const std::string ignore = "*.o\n*.tmp\n";
  write_file(temp / "ignore.value", ignore);
  // The value goes in through a file so that its final line break is kept.
  svn({"propset", "svn:ignore", "-F", (temp / "ignore.value").string(), "--", wc + "@"});
  svn({"propset", "velmo:indented", "  two spaces first", "--", wc + "@"});
  // The message has white space at both ends and blank lines, all of which must come back
  // unchanged.
  const std::string message = "  \n  first line  \n\nlast  \n\n";
  // Over file:// the user name given is the revision's author as written.
  svn({"commit", "--username", " ana ", "-m", message, "--", wc + "@"});

  auto entries = svn_list(made.url);
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{" lead.txt", "lead.txt", "trail.txt "}));
  const std::pair<const char*, const char*> files[] = {
      {" lead.txt", "with a leading space\n"}, {"lead.txt", "plain\n"}, {"trail.txt ", "with a trailing space\n"}};
  for (const auto& [name, content] : files) {
    EXPECT_EQ(svn_cat(made.url + "/" + name, std::nullopt), content) << name;
    // The entry is found by its exact name, so a trimmed name would fail the ASSERT below.
    const auto listed = std::ranges::find(*entries, std::string(name), &ListEntry::name);
    ASSERT_NE(listed, entries->end()) << name;
    EXPECT_EQ(listed->author, " ana ") << name;
    // The size must equal the byte count of the content, for example "6" for "plain\n".
    EXPECT_EQ(listed->size, std::to_string(std::string_view(content).size())) << name;
  }

  auto log = svn_log(wc, 5);
  ASSERT_TRUE(log) << log.error();
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ((*log)[0].msg, message);
  EXPECT_EQ((*log)[0].author, " ana ");

  auto props = svn_proplist(wc);
  ASSERT_TRUE(props) << props.error();
  // Both properties are set on the root, and they come back in name order.
  EXPECT_EQ(*props, (std::vector<PropEntry>{{"svn:ignore", ignore}, {"velmo:indented", "  two spaces first"}}));
}

// Unlike RealQueries, each test gets a fresh home, repository and svnserve.
class RealLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::clear_runner_overrides();
    // The repository is made inside the folder the server was given, as "project", which
    // server.url names.
    test::make_repository(temp / "repos" / "project");
  }
  void TearDown() override { (void)svn_set_credentials("", ""); }

  test::ScopedHome home{false};
  test::TempFolder temp;
  // Members are built in declaration order. The server uses temp, so temp must be declared before
  // it.
  test::Svnserve server{temp / "repos", {{"ana", "right pass"}, {"bob", "bobs"}}, "Velmo Login"};
};

TEST_F(RealLogin, ChecksTheTypedPairOnly) {
  const std::string url = server.url("project");
  EXPECT_EQ(svn_login(url, "ana", "right pass"), "ok");
  auto wrong = svn_login(url, "ana", "wrong");
  ASSERT_FALSE(wrong);
  // A wrong password is accepted as failing with either of two error codes.
  EXPECT_TRUE(contains(wrong.error(), "E170013") || contains(wrong.error(), "E170001")) << wrong.error();
  // A stored pair never replaces what the user typed, in either direction.
  ASSERT_TRUE(svn_set_credentials("bob", "not bobs"));
  // A stored pair with a wrong password does not spoil ana's correct login.
  EXPECT_EQ(svn_login(url, "ana", "right pass"), "ok");
  ASSERT_TRUE(svn_set_credentials("bob", "bobs"));
  // A stored pair that is correct does not rescue ana's wrong password.
  EXPECT_FALSE(svn_login(url, "ana", "wrong"));
}

}  // namespace
}  // namespace velmo::svn
