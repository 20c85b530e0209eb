#pragma once
// The operand part of an svn run: checks of the values, and where a long selection travels.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/private_file.hpp"

#include "svn/result.hpp"

namespace velmo::svn::detail {

// svn takes an empty target as the process's current folder, which is never what was meant.
EmptyResult refuse_empty_targets(const std::vector<std::string>& paths);

// Where the targets of one run travel: when they would make a long command line (beyond what
// Windows takes, or the system's argument limit), those svn can read back from a file go into a
// private file for "--targets" and only the rest stay on the command line, after "--". The file,
// when there is one, must be kept until svn has ended; it is removed when released.
struct PlacedTargets {
  std::vector<std::string> on_command_line;
  std::optional<os::PrivateFile> file;
};
Result<PlacedTargets> place_targets(const std::vector<std::string>& targets);

// svn's four depth words; any other depth is refused before svn runs, with unsupported_depth's text.
bool is_supported_depth(std::string_view depth);
std::string unsupported_depth(std::string_view depth);

// The log message as one "--message=TEXT" element, so that no option value can ever equal the
// "--" marker. Callers add "--force-log": without it svn refuses a message that happens to name an
// existing file.
inline std::string message_option(std::string message) { return "--message=" + std::move(message); }

}  // namespace velmo::svn::detail
