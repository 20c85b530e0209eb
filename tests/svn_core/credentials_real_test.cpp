// Credentials reach a real svnserve through standard input, also together with --non-interactive.
#include <gtest/gtest.h>

#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {
namespace {

class RealCredentials : public ::testing::Test {
 protected:
  void SetUp() override {
    svn::testing::clear_runner_overrides();
    make_repository(temp / "repos" / "project");
  }
  void TearDown() override { (void)svn::svn_set_credentials("", ""); }

  ScopedHome home{false};
  TempFolder temp;
  Svnserve server{temp / "repos", {{"ana", "pa ss:w@rd"}, {"-dash", "x"}}, "Velmo Test"};
};

// svn info of the URL, with typed credentials when given.
svn::TextResult info_of(const std::string& url, std::optional<svn::Credentials> typed = std::nullopt) {
  return svn::run_svn_text({.subcommand = "info",
                            .options = {"--non-interactive"},
                            .operands = {url + "@"},
                            .kind = svn::RunKind::query,
                            .credentials = std::move(typed)});
}

TEST_F(RealCredentials, TheStoredPairAuthenticatesAQuery) {
  const std::string url = server.url("project");
  auto refused = info_of(url);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("E170013"), std::string::npos) << refused.error();

  ASSERT_TRUE(svn::svn_set_credentials("ana", "pa ss:w@rd", url));
  auto info = info_of(url);
  ASSERT_TRUE(info) << info.error();
  EXPECT_NE(info->find("Revision: 0"), std::string::npos);

  ASSERT_TRUE(svn::svn_set_credentials("ana", "wrong", url));
  EXPECT_FALSE(info_of(url));
}

TEST_F(RealCredentials, TypedCredentialsWinOverTheStoredPair) {
  const std::string url = server.url("project");
  ASSERT_TRUE(svn::svn_set_credentials("ana", "wrong"));
  auto info = info_of(url, svn::Credentials{"ana", "pa ss:w@rd"});
  ASSERT_TRUE(info) << info.error();
  // A user name that starts with a dash is a value, not an option.
  auto dash = info_of(url, svn::Credentials{"-dash", "x"});
  ASSERT_TRUE(dash) << dash.error();
}

}  // namespace
}  // namespace velmo::test
