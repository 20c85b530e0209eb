#pragma once
// A start-up failure of the Windows shell: one line on standard error and exit code 101, as on
// every platform. velmo.exe is a GUI program, started from the Start menu or Explorer, where
// standard error leads nowhere: then the line is also shown in a message box, with where to get
// the WebView2 runtime when it is the runtime that failed.
#include <string>

namespace velmo::shell::win {

enum class StartupFailure { shell, runtime };

[[noreturn]] void fail_startup_now(const std::string& line, StartupFailure kind = StartupFailure::shell);

}  // namespace velmo::shell::win
