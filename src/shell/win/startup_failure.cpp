#include "shell/win/startup_failure.hpp"

#include <windows.h>

#include <cstdio>

#include "os/windows_wide.hpp"

namespace velmo::shell::win {
namespace {

constexpr int kStartupFailureExit = 101;
constexpr const char* kRuntimeDownload = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Someone reads standard error when it is a console, a file or a pipe; a program started from
// the Start menu or Explorer has none of them.
bool standard_error_is_read() {
  if (GetConsoleWindow()) return true;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void fail_startup_now(const std::string& line, StartupFailure kind) {
  const std::string text = "velmo: " + line;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(nullptr);
  if (!standard_error_is_read()) {
    std::string shown = text;
    if (kind == StartupFailure::runtime)
      shown += std::string("\n\nVelmo necesita el WebView2 Runtime de Microsoft. Descárgalo de ") + kRuntimeDownload +
               ", instálalo y vuelve a abrir Velmo.";
    const std::wstring wide = os::utf8_to_wide(shown).value_or(L"velmo: start-up failed");
    MessageBoxW(nullptr, wide.c_str(), L"Velmo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  ExitProcess(kStartupFailureExit);
}

}  // namespace velmo::shell::win
