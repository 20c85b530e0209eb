/*
 * Reads the /proc/self/exe link and drops the " (deleted)" suffix Linux appends once the file was
 * replaced.
 */
#include "os/running_executable.hpp"

#include <string_view>
#include <system_error>

#include "os/os_error.hpp"

namespace velmo::os {

std::filesystem::path executable_from_link(std::string link) {
  constexpr std::string_view deleted = " (deleted)";
  std::error_code ec;
  // exists with an error code returns false on failure, so an unreadable path is also trimmed.
  if (link.ends_with(deleted) && !std::filesystem::exists(link, ec)) link.resize(link.size() - deleted.size());
  return link;
}

std::expected<std::filesystem::path, std::string> running_executable() {
  std::error_code ec;
  auto link = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(os_error_text(ec.value()));
  return executable_from_link(link.string());
}

}  // namespace velmo::os
