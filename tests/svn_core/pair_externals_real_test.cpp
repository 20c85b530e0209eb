// Externals under the in-memory pair, with two svnserve servers that both know the pair's user with
// the same password: B's log shows every command it served under that user, so any run that
// offered B the pair leaves a line there.
#include <gtest/gtest.h>

#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "svn/changes.hpp"
#include "svn/credential_scope.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// Both servers accept this pair, so only B's log can tell whether a run offered it to B.
constexpr const char* user = "pairuser";
constexpr const char* password = "pw-of-the-pair";
// The note expected in the output of any run that left out externals on another server. Tests look
// for it and for the names listed with it.
constexpr const char* left_out = "No se han descargado las externals de otros servidores";

class ExternalsUnderThePair : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops any runner overrides, so these tests start svn the usual way, without the fake.
    svn::testing::clear_runner_overrides();
    // Done again in TearDown, so no test starts or ends with repository roots left by another.
    svn::detail::testing::forget_repository_roots();
    const std::string on_a = make_repository(temp / "a" / "project");
    const std::string on_b = make_repository(temp / "b" / "other");
    write_file(temp / "f.txt", "f\n");
    // Each svnmucc run commits all its actions as one revision. This one is revision 1 on A, and
    // the calls below make revisions 2 to 5.
    mucc(on_a, {"mkdir", "trunk", "mkdir", "lib", "put", (temp / "f.txt").string(), "lib/f.txt", "mkdir", "nested",
                "mkdir", "inner"});
    mucc(on_b, {"mkdir", "lib", "put", (temp / "f.txt").string(), "lib/b.txt"});
    // Same server: a folder external and a file external (which svn takes only from the same repository).
    mucc(on_a, {"propset", "svn:externals", "^/lib ext-a\n^/lib/f.txt f-ext.txt\n", "trunk"});
    // A branch of trunk (a switch needs a common ancestor) whose externals add one on B.
    mucc(on_a, {"cp", "2", "trunk", "mixed", "propset", "svn:externals",
                "^/lib ext-a\n" + b.url("other/lib") + " ext-b\n", "mixed"});
    // On A itself, but its own content defines an external on B.
    mucc(on_a, {"propset", "svn:externals", "//127.0.0.1:" + std::to_string(b.port()) + "/other/lib deep-b", "inner"});
    // Revision 5. "-r 4" pins ext-inner to the revision where inner got its deep-b definition, so
    // fetching it would go on to B. The leading "\n" makes the value start with a blank line.
    mucc(on_a, {"propset", "svn:externals", "\n-r 4 ../inner ext-inner", "nested"});
    // The pair is scoped to A's URL only. B knows the same user and password, so B would accept
    // the pair if it were ever offered.
    ASSERT_TRUE(svn::svn_set_credentials(user, password, "svn://127.0.0.1:" + std::to_string(a.port())));
  }
  void TearDown() override {
    (void)svn::svn_set_credentials("", "");
    svn::detail::testing::forget_repository_roots();
  }

  // Adds the actions to an svnmucc command line with a fixed log message and the given root URL.
  void mucc(const std::string& root, std::vector<std::string> actions) {
    std::vector<std::string> command = {"svnmucc", "--non-interactive", "-m", "change", "-U", root};
    command.insert(command.end(), actions.begin(), actions.end());
    run_checked(command);
  }

  // B served nothing under the pair's user.
  void expect_b_never_offered_the_pair(const std::string& what) const {
    // The user name is matched with a space on each side, as a whole word of a log line; any match
    // means B served a command under the pair.
    EXPECT_EQ(b.log().find(std::string(" ") + user + " "), std::string::npos) << what << "\n" << b.log();
  }

  ScopedHome home{false};
  TempFolder temp;
  Svnserve a{temp / "a", {{user, password}}, "A"};
  Svnserve b{temp / "b", {{user, password}}, "B"};
};

// trunk has only externals on A, which are fetched with no note. In mixed the external on B is
// left out, and the expected result has no ext-a either. nested is on A, but ext-inner at revision
// 4 defines deep-b on B, so neither is fetched and the note names the nested path.
TEST_F(ExternalsUnderThePair, ACheckoutFetchesExternalsOfItsOwnServerAndNoOther) {
  struct Case {
    std::string path;
    std::vector<std::string> fetched;
    std::vector<std::string> not_fetched;
    std::string named;  // in the note, or empty: no note
  };
  const Case cases[] = {
      {"trunk", {"ext-a/f.txt", "f-ext.txt"}, {}, ""},
      {"mixed", {}, {"ext-b", "ext-a"}, "ext-b (" + b.url("other/lib") + ")"},
      {"nested", {}, {"ext-inner", "ext-inner/deep-b"}, "ext-inner/deep-b"},
  };
  for (const auto& c : cases) {
    const fs::path wc = temp / ("wc-" + c.path);
    auto out = svn::svn_checkout(a.url("project/" + c.path), wc.string(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(out) << c.path << ": " << out.error();
    for (const auto& name : c.fetched) EXPECT_TRUE(fs::exists(wc / name)) << c.path << ": " << name << "\n" << *out;
    for (const auto& name : c.not_fetched) EXPECT_FALSE(fs::exists(wc / name)) << c.path << ": " << name;
    if (c.named.empty()) {
      EXPECT_EQ(out->find(left_out), std::string::npos) << *out;
    } else {
      EXPECT_NE(out->find(left_out), std::string::npos) << *out;
      EXPECT_NE(out->find(c.named), std::string::npos) << *out;
    }
  }
  // Checked once after all three checkouts, since B's log keeps every line.
  expect_b_never_offered_the_pair("checkouts");
}

TEST_F(ExternalsUnderThePair, AnExternalOnAnotherServerAddedByALaterCommitIsLeftOutOfTheUpdate) {
  const fs::path wc = temp / "wc";
  ASSERT_TRUE(svn::svn_checkout(a.url("project/trunk"), wc.string(), std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(fs::exists(wc / "ext-a" / "f.txt"));
  mucc("file://" + (temp / "a" / "project").string(),
       {"put", (temp / "f.txt").string(), "trunk/new.txt", "propset", "svn:externals",
        "^/lib ext-a\n" + b.url("other/lib") + " ext-b\n", "trunk"});
  auto out = svn::svn_update(wc.string());
  ASSERT_TRUE(out) << out.error();
  EXPECT_TRUE(fs::exists(wc / "new.txt")) << "the update itself went through";
  EXPECT_FALSE(fs::exists(wc / "ext-b"));
  // The update goes through but reports what it left out, naming ext-b.
  EXPECT_NE(out->find(left_out), std::string::npos) << *out;
  EXPECT_NE(out->find("ext-b"), std::string::npos) << *out;
  expect_b_never_offered_the_pair("update");
}

// Switching trunk to mixed brings in the external on B. Exporting trunk fetches both externals on
// A with no note, while exporting mixed leaves B out and says so.
TEST_F(ExternalsUnderThePair, ASwitchAndAnExportLeaveOutTheOtherServer) {
  const fs::path wc = temp / "wc";
  ASSERT_TRUE(svn::svn_checkout(a.url("project/trunk"), wc.string(), std::nullopt, std::nullopt, std::nullopt));
  auto switched = svn::svn_switch(a.url("project/mixed"), wc.string());
  ASSERT_TRUE(switched) << switched.error();
  EXPECT_NE(switched->find(left_out), std::string::npos) << *switched;
  EXPECT_FALSE(fs::exists(wc / "ext-b"));

  const fs::path same = temp / "export-trunk";
  auto exported = svn::svn_export(a.url("project/trunk"), same.string());
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_TRUE(fs::exists(same / "ext-a" / "f.txt")) << *exported;
  EXPECT_TRUE(fs::exists(same / "f-ext.txt")) << *exported;
  EXPECT_EQ(exported->find(left_out), std::string::npos) << *exported;

  const fs::path mixed = temp / "export-mixed";
  exported = svn::svn_export(a.url("project/mixed"), mixed.string());
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_NE(exported->find(left_out), std::string::npos) << *exported;
  EXPECT_FALSE(fs::exists(mixed / "ext-b"));
  expect_b_never_offered_the_pair("switch and export");
}

// A copy from the repository into a working copy fetches the externals of what it copies.
TEST_F(ExternalsUnderThePair, ACopyIntoAWorkingCopyLeavesOutTheOtherServer) {
  const fs::path wc = temp / "wc";
  ASSERT_TRUE(svn::svn_checkout(a.url("project/trunk"), wc.string(), std::nullopt, std::nullopt, std::nullopt));
  // The trailing "@" gives the URL an empty peg, so an "@" earlier in the path is not read as one.
  auto copied = svn::run_svn_text({.subcommand = "copy",
                                   .options = {"--non-interactive"},
                                   .operands = {a.url("project/mixed") + "@", (wc / "copied").string()}});
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_TRUE(fs::exists(wc / "copied"));
  EXPECT_FALSE(fs::exists(wc / "copied" / "ext-b"));
  EXPECT_NE(copied->find(left_out), std::string::npos) << *copied;
  expect_b_never_offered_the_pair("copy");
}

}  // namespace
}  // namespace velmo::test
