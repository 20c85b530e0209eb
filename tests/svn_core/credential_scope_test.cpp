// The server a URL names, and how the runner finds and keeps the repository of a working copy (seen
// by the fake svn, which answers every lookup with the root URL it is given).
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_runner_fixture.hpp"
#include "svn/credential_scope.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using svn::SvnCall;
using svn::detail::url_server;

TEST(UrlServer, SchemeHostAndPortWithTheDefaultPortWrittenOut) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"svn://h/r", "svn://h:3690"},
      {"SVN://Host.Example:3690/r/trunk", "svn://host.example:3690"},
      {"svn://h:03691", "svn://h:3691"},
      {"svn://h:/r", "svn://h:3690"},
      {"http://h", "http://h:80"},
      {"https://plugins.svn.wordpress.org/p?x#y", "https://plugins.svn.wordpress.org:443"},
      {"svn+ssh://ana@h/r", "svn+ssh://h:22"},
      {"svn+tunnel://h/r", "svn+tunnel://h"},
      {"svn://[::1]:3690/r", "svn://[::1]:3690"},
      {"svn://[::1]/r", "svn://[::1]:3690"},
      // As svn reads it, the last '@' of the authority ends the user part.
      {"svn://ana@evil.example@h/r", "svn://h:3690"},
      {"svn://h:99999/r", std::nullopt},
      {"svn://h:3x/r", std::nullopt},
      {"svn:///r", std::nullopt},
      {"svn://ana@/r", std::nullopt},
      {"svn://[::1/r", std::nullopt},
      {"svn://[::1]x/r", std::nullopt},
      {"svn://[::ffff:1.2.3.4]/r", "svn://[::ffff:1.2.3.4]:3690"},
      // Brackets around anything but an IPv6 address: after a user part, svn takes the host after
      // an '@' that a '?' or '#' precedes.
      {"svn://ana@[1.2.3.4]?x@evil.example/r", std::nullopt},
      {"svn://ana@[v1.x]#@evil.example/r", std::nullopt},
      {"svn://[1.2.3.4]/r", std::nullopt},
      {"file:///srv/r", std::nullopt},
      {"FILE://localhost/srv/r", std::nullopt},
      {"^/trunk", std::nullopt},
      {"/home/ana/wc", std::nullopt},
      {"C:\\wc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, server] : cases) EXPECT_EQ(url_server(url), server) << url;
}

// svnmucc takes its URLs as written: "svn://good.example@evil.example" is evil.example with the
// user part "good.example", not good.example with a peg revision.
class SvnmuccOperands : public FakeRunnerTest {};

TEST_F(SvnmuccOperands, AreReadAsSvnmuccReadsThem) {
  svn::testing::set_runner_overrides({{{fake.program()}}, std::nullopt, {}, {fake.program()}});
  ASSERT_TRUE(svn::svn_set_credentials("ana", "pw", "svn://good.example"));
  const std::pair<std::string, bool> sources[] = {{"svn://good.example@evil.example", false},
                                                  {"svn://good.example/r/trunk", true}};
  for (const auto& [source, carries] : sources) {
    ASSERT_TRUE(svn::svn_copy(source, "svn://good.example/r/tags/1", "m"));
    const auto& call = fake.last_call();
    ASSERT_EQ(call.args.front(), "cp");
    EXPECT_EQ(std::ranges::find(call.args, "--username") != call.args.end(), carries) << source;
    EXPECT_EQ(call.stdin_data, carries ? "pw\n" : "") << source;
  }
}

class RepositoryLookup : public FakeRunnerTest {
 protected:
  void SetUp() override {
    FakeRunnerTest::SetUp();
    svn::detail::testing::forget_repository_roots();
    // A folder that svn would take for a working copy root.
    fs::create_directories(wc / ".svn");
    write_file(wc / ".svn" / "wc.db", "");
    fs::create_directories(wc / "sub");
  }
  void TearDown() override {
    svn::detail::testing::forget_repository_roots();
    FakeRunnerTest::TearDown();
  }
  // The runs after the `from`th.
  std::vector<Args> runs_since(size_t from) const {
    std::vector<Args> runs;
    const auto calls = fake.calls();
    for (size_t i = from; i < calls.size(); ++i) runs.push_back(calls[i].args);
    return runs;
  }
  std::string path(const std::string& name) const { return (wc / name).string(); }
  static SvnCall on(std::string subcommand, Args operands, std::optional<std::string> folder = std::nullopt) {
    return {.subcommand = std::move(subcommand), .operands = std::move(operands), .folder = std::move(folder)};
  }
  Args lookup(const fs::path& root) const {
    return {"info", "--show-item", "repos-root-url", "--non-interactive", "--", root.string() + "@"};
  }

  fs::path wc = temp.path() / "wc";
};

TEST_F(RepositoryLookup, TheRepositoryIsFoundOncePerWorkingCopyRootAndASwitchFindsItAgain) {
  ASSERT_TRUE(svn::svn_set_credentials("ana", "pw", "svn://h"));
  fake.set(fake_run().prints("svn://h/r\n"));
  const Args with_pair = {"commit", "--username", "ana", "--password-from-stdin", "--", path("sub/a.txt") + "@"};

  ASSERT_TRUE(svn::run_svn_text({.subcommand = "commit", .targets = {path("sub/a.txt") + "@"}}));
  EXPECT_EQ(runs_since(0), (std::vector<Args>{lookup(wc), with_pair}));
  // The same working copy again, through another of its paths: no second lookup.
  ASSERT_TRUE(svn::run_svn_text(on("commit", {path("sub/a.txt") + "@"})));
  ASSERT_TRUE(svn::run_svn_text(on("commit", {path("sub") + "@", path("b.txt") + "@"})));
  EXPECT_EQ(runs_since(2).size(), 2u);
  EXPECT_EQ(svn::detail::testing::kept_repository_roots(), 1u);

  // A switch may point the working copy elsewhere: the next run looks again.
  ASSERT_TRUE(svn::run_svn_text(on("switch", {"svn://h/r/branches/b@", path("sub") + "/."})));
  EXPECT_EQ(svn::detail::testing::kept_repository_roots(), 0u);
  fake.set(fake_run().prints("svn://other/r\n"));
  const auto before = fake.calls().size();
  ASSERT_TRUE(svn::run_svn_text(on("commit", {path("sub/a.txt") + "@"})));
  EXPECT_EQ(runs_since(before), (std::vector<Args>{lookup(wc), {"commit", "--", path("sub/a.txt") + "@"}}));
}

TEST_F(RepositoryLookup, AWorkingCopyOfAFileRepositoryOrOfNoKnownRepositoryGetsNoPair) {
  ASSERT_TRUE(svn::svn_set_credentials("ana", "pw", "svn://h"));
  const FakeSvnBehaviour answers[] = {fake_run().prints("file:///srv/h/r\n"),
                                      fake_run().complains("svn: E155007").exits_with(1)};
  for (const auto& answer : answers) {
    svn::detail::testing::forget_repository_roots();
    fake.set(answer);
    (void)svn::run_svn_text(on("update", {path("a.txt") + "@"}));
    EXPECT_EQ(fake.last_call().args, (Args{"update", "--", path("a.txt") + "@"}));
    EXPECT_EQ(fake.last_call().stdin_data, "");
  }
  // Relative operands are read from the folder svn runs in; "^/" names that working copy's repository.
  fake.set(fake_run().prints("svn://h/r\n"));
  svn::detail::testing::forget_repository_roots();
  EXPECT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("merge", {"^/trunk@", "."}, wc.string())));
  EXPECT_FALSE(svn::detail::run_may_carry_pair("svn://h:3691", on("merge", {"^/trunk@", "."}, wc.string())));
  EXPECT_FALSE(svn::detail::run_may_carry_pair("svn://h:3690", on("merge", {"^/trunk@", "."}, temp.path().string())));
}

TEST_F(RepositoryLookup, OnlyABoundedNumberOfRootsIsKeptTheLeastRecentlyUsedGoesFirst) {
  fake.set(fake_run().prints("svn://h/r\n"));
  constexpr size_t limit = svn::detail::testing::kept_roots_limit;
  std::vector<fs::path> roots;
  for (size_t i = 0; i <= limit; ++i) {
    roots.push_back(temp.path() / ("wc" + std::to_string(i)));
    fs::create_directories(roots.back() / ".svn");
    write_file(roots.back() / ".svn" / "wc.db", "");
  }
  for (size_t i = 0; i < limit; ++i)
    ASSERT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("update", {roots[i].string()})));
  // The first is used again, so the second is the one that makes room.
  ASSERT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("update", {roots[0].string()})));
  ASSERT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("update", {roots[limit].string()})));
  EXPECT_EQ(svn::detail::testing::kept_repository_roots(), limit);
  const auto before = fake.calls().size();
  ASSERT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("update", {roots[0].string()})));
  EXPECT_EQ(fake.calls().size(), before);
  ASSERT_TRUE(svn::detail::run_may_carry_pair("svn://h:3690", on("update", {roots[1].string()})));
  EXPECT_EQ(runs_since(before), (std::vector<Args>{lookup(roots[1])}));
}

}  // namespace
}  // namespace velmo::test
