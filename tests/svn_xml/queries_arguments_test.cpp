// The argument lists of the ten queries, seen by a fake svn: options first, then "--", then the
// operands with a trailing '@'; a typed password travels on standard input only.
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_svn.hpp"
#include "support/temp_folder.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::svn {
namespace {

using Args = std::vector<std::string>;

class QueryArguments : public ::testing::Test {
 protected:
  // Every query in this fixture runs the fake program in place of svn; the other two override
  // fields are left empty.
  void SetUp() override { testing::set_runner_overrides({Args{fake.program()}, std::nullopt, {}}); }
  void TearDown() override {
    // Credentials are reset as well, so a pair stored by the login test does not carry into the
    // next test.
    testing::clear_runner_overrides();
    (void)svn_set_credentials("", "");
  }
  // Sets what the fake prints, runs the query (which must succeed), and returns the arguments of
  // the fake's latest run.
  Args args_of(const std::function<bool()>& query, const std::string& prints) {
    fake.set(test::fake_run().prints(prints));
    EXPECT_TRUE(query());
    return fake.last_call().args;
  }

  // temp is declared before fake, and members are built in declaration order, so the folder exists
  // when the fake is placed in it.
  test::TempFolder temp;
  test::FakeSvn fake{temp.path()};
};

struct Row {
  const char* what;
  std::function<bool()> query;
  std::string prints;
  Args expected;
};

TEST_F(QueryArguments, EachQueryBuildsItsCommandLine) {
  const Row rows[] = {
      {"status",
       [] { return svn_status("logo@2x.png").has_value(); },
       "<status/>",
       {"status", "--xml", "--", "logo@2x.png@"}},
      {"info",
       [] { return svn_info("-weird").has_value(); },
       "<info><entry/></info>",
       {"info", "--xml", "--", "-weird@"}},
      {"list",
       [] { return svn_list("svn://h/r/k.txt@2").has_value(); },
       "<lists/>",
       {"list", "--xml", "--", "svn://h/r/k.txt@2@"}},
      {"log",
       [] { return svn_log("a b", 0).has_value(); },
       "<log/>",
       {"log", "--xml", "-r", "HEAD:1", "-l", "0", "--", "a b@"}},
      {"log largest limit svn takes",
       [] { return svn_log("p", 2147483647u).has_value(); },
       "<log/>",
       {"log", "--xml", "-r", "HEAD:1", "-l", "2147483647", "--", "p@"}},
      {"log limit above what svn takes",
       [] { return svn_log("p", 2147483648u).has_value(); },
       "<log/>",
       {"log", "--xml", "-r", "HEAD:1", "-l", "2147483647", "--", "p@"}},
      {"log limit",
       [] { return svn_log("p", 4000000000u).has_value(); },
       "<log/>",
       {"log", "--xml", "-r", "HEAD:1", "-l", "2147483647", "--", "p@"}},
      {"cat without rev", [] { return svn_cat("k.txt@2", std::nullopt).has_value(); }, "x", {"cat", "--", "k.txt@2@"}},
      {"cat with empty rev", [] { return svn_cat("k", "").has_value(); }, "x", {"cat", "--", "k@"}},
      {"cat with rev", [] { return svn_cat("k", "5").has_value(); }, "x", {"cat", "-r", "5", "--", "k@"}},
      {"cat with blank rev", [] { return svn_cat("k", " ").has_value(); }, "x", {"cat", "-r", " ", "--", "k@"}},
      {"proplist",
       [] { return svn_proplist("-p").has_value(); },
       "<properties/>",
       {"proplist", "--xml", "-v", "--", "-p@"}},
      {"diff revs",
       [] { return svn_diff_revs("t", "10", "HEAD").has_value(); },
       "",
       {"diff", "-r", "10:HEAD", "--", "t@"}},
      {"diff change", [] { return svn_diff_change("t", "3").has_value(); }, "", {"diff", "-c", "3", "--", "t@"}},
  };
  // The row's label identifies which query failed.
  for (const Row& row : rows) EXPECT_EQ(args_of(row.query, row.prints), row.expected) << row.what;
}

TEST_F(QueryArguments, BlameRunsBlameAndCat) {
  fake.set(test::fake_run().prints("<blame><target><entry line-number=\"2\"/></target></blame>"));
  // Even a URL that already holds "@x" gets the trailing '@'.
  auto lines = svn_blame("svn://h/r/f@x");
  ASSERT_TRUE(lines) << lines.error();
  auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  // The two run at the same time, so either may have started first.
  if (calls[0].args.front() == "cat") std::swap(calls[0], calls[1]);
  EXPECT_EQ(calls[0].args, (Args{"blame", "--xml", "--", "svn://h/r/f@x@"}));
  EXPECT_EQ(calls[1].args, (Args{"cat", "--", "svn://h/r/f@x@"}));
  // The fake printed the same text for cat: its second line is the empty piece after it.
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0].content, "");
}

TEST_F(QueryArguments, LoginPassesOnlyTheTypedPairWithThePasswordOnStandardInput) {
  // A stored pair is set first; the expected arguments show it is not used.
  ASSERT_TRUE(svn_set_credentials("stored", "stored-secret", "svn://h"));
  fake.set(test::fake_run().prints("anything at all"));
  // The password holds a space and "-x", which would read as an option if it sat on the command
  // line.
  auto ok = svn_login("svn://h/r", "ana", "s3cr3t -x");
  ASSERT_TRUE(ok) << ok.error();
  // The login reports "ok" whatever the fake printed.
  EXPECT_EQ(*ok, "ok");
  auto call = fake.last_call();
  EXPECT_EQ(call.args, (Args{"info", "--xml", "--non-interactive", "--username", "ana", "--password-from-stdin", "--",
                             "svn://h/r@"}));
  // The password reaches standard input followed by a line feed.
  EXPECT_EQ(call.stdin_data, "s3cr3t -x\n");
}

TEST_F(QueryArguments, ReadingFailuresAreWrappedPerDocument) {
  fake.set(test::fake_run().prints("<status><target><entry path=\"a\"/></target></status>"));
  // Each reading error gets a prefix naming its document kind; a missing attribute is named with
  // '@'.
  EXPECT_EQ(svn_status("x").error(), "Error al parsear status XML: missing field `wc-status`");
  fake.set(test::fake_run().prints("<info/>"));
  EXPECT_EQ(svn_info("x").error(), "Error al parsear info XML: missing field `entry`");
  fake.set(test::fake_run().prints("<lists><list><entry/></list></lists>"));
  EXPECT_EQ(svn_list("x").error(), "Error al parsear list XML: missing field `@kind`");
  fake.set(test::fake_run().prints("<log><logentry revision=\"1\">"));
  EXPECT_EQ(svn_log("x", 1).error(),
            "Error al parsear log XML: ill-formed document: start tag not closed: `</logentry>` not found before end "
            "of input");
  fake.set(test::fake_run().prints("<properties><target><property/></target></properties>"));
  EXPECT_EQ(svn_proplist("x").error(), "Error al parsear props XML: missing field `@name`");
  fake.set(test::fake_run().prints("<blame><target><entry line-number=\"x\"/></target></blame>"));
  // The line number "x" is not a number, so the digit parse fails and blame reports it under its
  // own prefix.
  EXPECT_EQ(svn_blame("svn://h/f").error(), "Error al parsear blame XML: invalid digit found in string");
}

TEST_F(QueryArguments, BlameReportsTheTextFailureBeforeTheReadingFailure) {
  // The path does not exist, so cat fails, and the output is also unreadable XML.
  fake.set(test::fake_run().prints("not xml"));
  const std::string missing = (temp.path() / "missing.txt").string();
  auto lines = svn_blame(missing);
  ASSERT_FALSE(lines);
  // Only the start and the closing parenthesis are checked, since the text between comes from the
  // system.
  EXPECT_TRUE(lines.error().starts_with("No se pudo leer " + missing + ": ")) << lines.error();
  EXPECT_TRUE(lines.error().ends_with(")")) << lines.error();
}

// Each run waits until the other one has started (for ten seconds at most): run one after the other,
// the first gives up and the blame fails.
TEST_F(QueryArguments, BlameOfAUrlRunsCatWhileBlameRuns) {
  const auto svn = temp.path() / "meeting-svn";
  // Each run leaves a started-<subcommand> marker and polls for the other's marker 200 times at
  // 0.05 s; only blame prints XML, and cat prints the text.
  test::write_file(svn, "#!/bin/sh\nd='" + temp.path().string() + "'\n" + R"(touch "$d/started-$1"
other=cat; [ "$1" = cat ] && other=blame
n=0
while [ ! -e "$d/started-$other" ]; do
  n=$((n+1)); [ $n -gt 200 ] && { echo "svn: E000001: $other never started" >&2; exit 1; }
  sleep 0.05
done
if [ "$1" = blame ]; then printf '<blame><target><entry line-number="1"/></target></blame>'; else echo 'el texto'; fi
)");
  // owner_all makes the script executable for the runner.
  std::filesystem::permissions(svn, std::filesystem::perms::owner_all);
  // This replaces the fixture's fake with the script for this test.
  testing::set_runner_overrides({Args{svn.string()}, std::nullopt, {}});
  auto lines = svn_blame("svn://h/r/f");
  ASSERT_TRUE(lines) << lines.error();
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0].content, "el texto");
}

// The fake answers every run alike; here blame succeeds (or prints something unreadable) while cat fails.
TEST_F(QueryArguments, BlameOfAUrlReportsTheCatFailureFirst) {
  const auto svn = temp.path() / "blame-then-failing-cat";
  // The loop runs once with readable blame output and once with unreadable output; cat's failure
  // must win in both cases.
  for (const char* blame_output : {"<blame><target><entry line-number=\"1\"/></target></blame>", "not xml"}) {
    test::write_file(svn, std::string("#!/bin/sh\nif [ \"$1\" = blame ]; then printf '%s' '") + blame_output +
                              "'; exit 0; fi\nprintf 'svn: E195012: cat failed\\n' >&2\nexit 1\n");
    std::filesystem::permissions(svn, std::filesystem::perms::owner_all);
    testing::set_runner_overrides({Args{svn.string()}, std::nullopt, {}});
    auto lines = svn_blame("svn://h/r/f");
    ASSERT_FALSE(lines) << blame_output;
    // cat's standard error comes back as the error, unchanged.
    EXPECT_EQ(lines.error(), "svn: E195012: cat failed\n") << blame_output;
  }
}

TEST_F(QueryArguments, RunFailuresPassUnchanged) {
  // Every run prints to standard error and exits with status 1.
  fake.set(test::fake_run().complains("svn: E170013: Unable to connect\n").exits_with(1));
  EXPECT_EQ(svn_status("x").error(), "svn: E170013: Unable to connect\n");
  EXPECT_EQ(svn_blame("svn://h/f").error(), "svn: E170013: Unable to connect\n");
  // One run for status plus two for blame gives three.
  EXPECT_EQ(fake.calls().size(), 3u);  // blame's two runs (blame and cat, at the same time) after status
  // Login passes the same error through as well.
  EXPECT_EQ(svn_login("svn://h/r", "u", "p").error(), "svn: E170013: Unable to connect\n");
}

}  // namespace
}  // namespace velmo::svn
