#include "support/program_run.hpp"

#include <stdexcept>

#include "os/process.hpp"

namespace velmo::test {

CommandResult run_command(std::vector<std::string> argv, std::optional<std::string> stdin_data) {
  if (argv.empty()) throw std::invalid_argument("run_command needs a program");
  os::ChildSpec child;
  child.program = argv.front();
  child.args.assign(argv.begin() + 1, argv.end());
  child.stdin_data = std::move(stdin_data);
  auto run = os::output_with_timeout(child, std::chrono::minutes(2));
  if (!run) throw std::runtime_error("cannot run " + argv.front() + ": " + run.error().text);
  return CommandResult{static_cast<int>(run->exit_code), std::move(run->out), std::move(run->err)};
}

std::string run_checked(std::vector<std::string> argv, std::optional<std::string> stdin_data) {
  std::string line;
  for (const auto& arg : argv) line += (line.empty() ? "" : " ") + arg;
  auto result = run_command(std::move(argv), std::move(stdin_data));
  if (result.exit_code != 0)
    throw std::runtime_error(line + " exited with " + std::to_string(result.exit_code) + ": " + result.err +
                             result.out);
  return std::move(result.out);
}

}  // namespace velmo::test
