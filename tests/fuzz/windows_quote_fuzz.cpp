// Windows command-line quoting, checked against the documented rules of the Microsoft C
// run-time's splitter (written out again here, independently of the quoting code): any list of
// arguments, joined into one command line, splits back into exactly the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "os/windows_quote.hpp"

namespace {

// The run-time's splitting of the arguments after the program name (the post-2008 rules).
std::vector<std::string> split_like_the_c_runtime(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is a literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes split at 0x01 into arguments; NUL cannot stand in a command line and is refused.
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const auto line = velmo::os::windows_command_line("C:\\svn\\bin\\svn.exe", args);
  bool has_nul = false;
  for (const auto& arg : args) has_nul = has_nul || arg.find('\0') != std::string::npos;
  if (has_nul) {
    if (line) std::abort();
    return 0;
  }
  if (!line) std::abort();
  const std::string_view program = "\"C:\\svn\\bin\\svn.exe\"";
  if (line->compare(0, program.size(), program) != 0) std::abort();
  std::string_view rest(*line);
  rest.remove_prefix(program.size());
  if (split_like_the_c_runtime(rest) != args) std::abort();
  return 0;
}
