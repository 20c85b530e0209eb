#pragma once
// Where the executable this process runs lies: the shell starts it again and finds its resources
// beside it, the updater replaces it.
#include <expected>
#include <filesystem>
#include <string>

namespace velmo::os {

// The running executable's path, symbolic links resolved: GetModuleFileNameW (any length) on
// Windows, /proc/self/exe elsewhere. The error is the system's text (os_error_text).
std::expected<std::filesystem::path, std::string> running_executable();

#ifndef _WIN32
// The path /proc/self/exe names. Once an update has renamed a new executable over the running one,
// Linux names the old file with " (deleted)" appended; the path is then the one the executable had,
// where the new one lies now. A file whose name really ends so is kept as it is.
std::filesystem::path executable_from_link(std::string link);
#endif

}  // namespace velmo::os
