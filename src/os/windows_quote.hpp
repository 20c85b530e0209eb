#pragma once
// Joining an argument list into one Windows command line. A Windows child receives a single
// string and splits it itself; the Microsoft C run-time (and CommandLineToArgvW) split it by
// these rules: blanks (space, tab) separate arguments unless inside double quotes; 2n
// backslashes before a quote give n backslashes and the quote delimits; 2n+1 backslashes
// before a quote give n backslashes and a literal quote; other backslashes are literal.
// The functions are pure and work on UTF-8: quoting only ever looks at ASCII bytes, so the
// result converts to the same UTF-16 command line as quoting after conversion would.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::os {

// One argument quoted so that the C run-time reads back exactly `arg`. Arguments without
// blanks, quotes or line breaks are returned unchanged; the empty argument becomes "".
std::string quote_windows_argument(std::string_view arg);

// The whole command line: the program in quotes (the run-time reads the program name up to
// the closing quote, without backslash rules), then each argument quoted and separated by one
// space. Fails for a NUL character in any element (it would end the command line) and for a
// quote in the program (no Windows file name contains one).
std::expected<std::string, std::string> windows_command_line(std::string_view program,
                                                             const std::vector<std::string>& args);

}  // namespace velmo::os
