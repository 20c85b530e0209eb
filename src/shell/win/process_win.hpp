#pragma once
// What the Windows shell reads of its own process, and starting it again.
#include <expected>
#include <filesystem>
#include <string>

namespace velmo::shell::win {

// Starts the executable again with this process's command line; the caller then exits.
std::expected<void, std::string> start_self_again();

}  // namespace velmo::shell::win
