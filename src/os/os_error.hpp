#pragma once
#include <string>

namespace velmo::os {

// The operating system's own message for an error code, trailing white space removed,
// followed by " (os error N)". On Windows the code is a GetLastError value, elsewhere an errno.
std::string os_error_text(int code);

// os_error_text of the calling thread's last error (errno, or GetLastError on Windows).
std::string last_os_error_text();

}  // namespace velmo::os
