#include "svn/patch_report.hpp"

namespace velmo::svn::detail {
namespace {

// A target's line: four status columns, six spaces, then the path ("U         a.txt",
// " C        ."). A note on a hunk starts with '>' ("> applied hunk ... with offset 2").
constexpr std::size_t status_columns = 4;
constexpr std::size_t path_column = 10;

bool is_status_letter(char c) { return c == ' ' || c == 'A' || c == 'D' || c == 'U' || c == 'G' || c == 'C'; }

// False for a line that reports something not done.
bool reports_done(std::string_view line) {
  if (line.empty() || line.front() == '>') return true;
  if (line.size() <= path_column) return false;
  bool any_status = false;
  for (std::size_t i = 0; i < status_columns; ++i) {
    if (!is_status_letter(line[i]) || line[i] == 'C') return false;
    any_status = any_status || line[i] != ' ';
  }
  return any_status &&
         line.substr(status_columns, path_column - status_columns).find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

bool patch_left_something_undone(std::string_view output) {
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!reports_done(line)) return true;
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace velmo::svn::detail
