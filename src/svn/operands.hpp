#pragma once
// Building the operand part of an svn argument list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/private_file.hpp"

#include "svn/result.hpp"

namespace velmo::svn::detail {

// svn takes an empty target as the process's current folder, which is never what was meant.
EmptyResult refuse_empty_targets(const std::vector<std::string>& paths);

// Appends "--" and then each path as a literal target (see literal_target).
void append_literal_targets(std::vector<std::string>& args, std::vector<std::string> paths);

// append_literal_targets for a list of any length: when the targets would make a long command line
// (beyond what Windows takes, or the system's argument limit), those svn can read back from a file
// go into a private file named by "--targets" and only the rest follow "--". The file, when there
// is one, is returned and must be kept until svn has ended; it is removed when released.
Result<std::optional<os::PrivateFile>> append_targets(std::vector<std::string>& args, std::vector<std::string> paths);

// svn's four depth words; any other depth is refused before svn runs, with unsupported_depth's text.
bool is_supported_depth(std::string_view depth);
std::string unsupported_depth(std::string_view depth);

// The log message as one "--message=TEXT" element, so that no option value can ever equal the
// "--" marker the runner looks for. Callers add "--force-log": without it svn refuses a message
// that happens to name an existing file.
inline std::string message_option(std::string message) { return "--message=" + std::move(message); }

}  // namespace velmo::svn::detail
