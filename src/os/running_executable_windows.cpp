/*
 * Asks GetModuleFileNameW for the executable's path, growing the buffer until it fits.
 */
#include "os/running_executable.hpp"

#include <windows.h>

#include "os/os_error.hpp"

namespace velmo::os {

std::expected<std::filesystem::path, std::string> running_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(last_os_error_text());
    // A count equal to the buffer size means truncation: 260 characters double to 520, then 1040.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace velmo::os
