/*
 * Turns an operating system error code into its message followed by " (os error N)", using
 * FormatMessageW on Windows and strerror_r elsewhere.
 */
#include "os/os_error.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/text.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmo::os {

#ifdef _WIN32
std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through the buffer argument, hence &buffer. LocalFree releases it below.
  DWORD len =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (len && buffer) {
    int n = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), message.data(), n, nullptr, nullptr);
  }
  if (buffer) LocalFree(buffer);
  // The trim drops the line end that the system's message carries. A code with no message gives
  // only " (os error N)".
  std::string trimmed(common::trim_white_space(message));
  return trimmed + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() { return os_error_text(static_cast<int>(GetLastError())); }
#else
std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not live in the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  std::string trimmed(common::trim_white_space(std::string_view(message)));
  return trimmed + " (os error " + std::to_string(code) + ")";
}

// errno is read when this runs, so the call must come right after the failing one, before anything
// else can change errno.
std::string last_os_error_text() { return os_error_text(errno); }
#endif

}  // namespace velmo::os
