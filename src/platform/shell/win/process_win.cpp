#include "platform/shell/win/process_win.hpp"

#include <windows.h>

#include <vector>

#include "platform/os_error.hpp"

namespace velmo::shell::win {

std::expected<std::filesystem::path, std::string> own_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(last_os_error_text());
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::expected<void, std::string> start_self_again() {
  auto exe = own_executable();
  if (!exe) return std::unexpected(exe.error());
  // The same command line as this start (arguments included); the program is named explicitly,
  // so nothing is looked up through the search path.
  std::wstring command_line = GetCommandLineW();
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe->c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return std::unexpected(last_os_error_text());
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace velmo::shell::win
