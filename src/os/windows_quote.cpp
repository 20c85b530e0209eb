/*
 * Quotes each argument by the C run-time's backslash rules and joins them after the program name
 * in quotes; arguments without blanks, quotes or line breaks pass through unchanged.
 */
#include "os/windows_quote.hpp"

namespace velmo::os {

namespace {

bool needs_quotes(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::string quote_windows_argument(std::string_view arg) {
  if (!needs_quotes(arg)) return std::string(arg);
  std::string quoted;
  quoted.reserve(arg.size() + 2 + arg.size() / 8);
  quoted.push_back('"');
  // Backslashes are held back, because only the next character decides whether they stay single or
  // are doubled.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Example: the argument a\"b has one backslash before the quote, so three are written:
    // "a\\\"b".
    if (c == '"') {
      // Every backslash before a literal quote is doubled, and the quote itself escaped.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote would escape it: double them.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::expected<std::string, std::string> windows_command_line(std::string_view program,
                                                             const std::vector<std::string>& args) {
  // The program is put between quotes without escaping, so a quote in it would end the name early.
  if (program.find('\0') != std::string_view::npos) return std::unexpected("the program name holds a NUL byte");
  if (program.find('"') != std::string_view::npos) return std::unexpected("the program name holds a double quote");
  std::string line;
  line.reserve(program.size() + 2 + args.size() * 8);
  line.push_back('"');
  line.append(program);
  line.push_back('"');
  for (const std::string& arg : args) {
    if (arg.find('\0') != std::string::npos) return std::unexpected("an argument holds a NUL byte");
    line.push_back(' ');
    line.append(quote_windows_argument(arg));
  }
  return line;
}

}  // namespace velmo::os
