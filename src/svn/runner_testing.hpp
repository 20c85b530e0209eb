#pragma once
// Test hooks of the svn runner: the programs to try, the deadline of the read-only queries and extra
// environment for every child can be replaced, so a test can run a fake svn and time out in a second.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::svn::testing {

struct RunnerOverrides {
  std::optional<std::vector<std::string>> candidates;                   // replaces svn_candidates()
  std::optional<std::chrono::milliseconds> deadline;                    // replaces the 300 s of the queries
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // applied to every child first
  // With `candidates` replaced, svnmucc is found only here (none when empty).
  std::vector<std::string> svnmucc_candidates = {};
};

void set_runner_overrides(RunnerOverrides overrides);
void clear_runner_overrides();

// Forgets the registered shipped svn, so register_resource_svn can be tested more than once.
void forget_resource_svn();

}  // namespace velmo::svn::testing
