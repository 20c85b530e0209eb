#pragma once
// Running a program from a test and capturing what it did.
#include <optional>
#include <string>
#include <vector>

namespace velmo::test {

struct CommandResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up on PATH when bare) with the rest as arguments; gives up after two minutes.
CommandResult run_command(std::vector<std::string> argv, std::optional<std::string> stdin_data = std::nullopt);

// Like run_command, but throws with the program's output when it does not exit with 0.
std::string run_checked(std::vector<std::string> argv, std::optional<std::string> stdin_data = std::nullopt);

}  // namespace velmo::test
