#pragma once
// What the Linux shell reads of its own process.
#include <expected>
#include <string>
#include <vector>

namespace velmo::shell::gtk {

// The process's own command line, argv[0] included.
std::vector<std::string> own_command_line();
// Starts the executable again with the same arguments, detached; the caller then exits.
std::expected<void, std::string> spawn_self_again();

}  // namespace velmo::shell::gtk
