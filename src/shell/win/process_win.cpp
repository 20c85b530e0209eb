#include "shell/win/process_win.hpp"

#include <windows.h>

#include <vector>

#include "os/os_error.hpp"
#include "os/running_executable.hpp"

namespace velmo::shell::win {

std::expected<void, std::string> start_self_again() {
  auto exe = os::running_executable();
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
    return std::unexpected(os::last_os_error_text());
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace velmo::shell::win
