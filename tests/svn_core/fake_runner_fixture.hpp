#pragma once
// Runs every svn of a test through the fake svn; tests of the deadline choose a short one.
#include <gtest/gtest.h>

#include "support/fake_svn.hpp"
#include "support/temp_folder.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"

namespace velmo::test {

class FakeRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { use_candidates({fake.program()}); }
  void TearDown() override {
    svn::testing::clear_runner_overrides();
    (void)svn::svn_set_credentials("", "");
  }
  void use_candidates(std::vector<std::string> candidates,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20),
                      std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    svn::testing::set_runner_overrides({std::move(candidates), deadline, std::move(env)});
  }
  bool ran() const { return !fake.calls().empty(); }

  TempFolder temp;
  FakeSvn fake{temp.path()};
};

}  // namespace velmo::test
