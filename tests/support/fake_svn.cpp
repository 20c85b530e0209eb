#include "support/fake_svn.hpp"

#include <algorithm>
#include <stdexcept>

#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\0', start);
    parts.push_back(bytes.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

FakeSvn::FakeSvn(const std::filesystem::path& folder, FakeSvnBehaviour behaviour) : folder_(folder) {
  std::filesystem::create_directories(folder_ / "calls");
  const std::string d = shell_quote(folder_.string());
  write_file(folder_ / "bin" / "svn",
             "#!/bin/sh\n"
             "d=" +
                 d +
                 "\n"
                 // Named by start time and pid, so overlapping runs never share a record.
                 "c=\"$d/calls/$(date +%s%N)-$$\"\n"
                 "mkdir \"$c.tmp\"\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$c.tmp/args\"\n"
                 "env -0 > \"$c.tmp/env\"\n"
                 "cat > \"$c.tmp/stdin\"\n"
                 "mv \"$c.tmp\" \"$c\"\n"
                 "cat \"$d/out\"\n"
                 "cat \"$d/err\" >&2\n"
                 "if [ -f \"$d/leave_child\" ]; then sleep 60 & echo $! > \"$d/child_pid\"; fi\n"
                 "if [ -f \"$d/sleep\" ]; then sleep \"$(cat \"$d/sleep\")\"; fi\n"
                 "exit \"$(cat \"$d/code\")\"\n");
  std::filesystem::permissions(folder_ / "bin" / "svn", std::filesystem::perms::owner_all);
  set(behaviour);
}

void FakeSvn::set(const FakeSvnBehaviour& behaviour) {
  write_file(folder_ / "out", behaviour.out);
  write_file(folder_ / "err", behaviour.err);
  write_file(folder_ / "code", std::to_string(behaviour.exit_code));
  std::filesystem::remove(folder_ / "sleep");
  std::filesystem::remove(folder_ / "leave_child");
  std::filesystem::remove(folder_ / "child_pid");
  if (behaviour.sleep_seconds > 0) write_file(folder_ / "sleep", std::to_string(behaviour.sleep_seconds));
  if (behaviour.leave_child) write_file(folder_ / "leave_child", "");
}

std::vector<FakeSvnCall> FakeSvn::calls() const {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "calls"))
    if (entry.path().extension() != ".tmp") folders.push_back(entry.path());
  std::ranges::sort(folders);
  std::vector<FakeSvnCall> calls;
  for (const auto& folder : folders) {
    FakeSvnCall call;
    call.args = split_nul(read_file_bytes(folder / "args"));
    for (const auto& entry : split_nul(read_file_bytes(folder / "env"))) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) call.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    call.stdin_data = read_file_bytes(folder / "stdin");
    calls.push_back(std::move(call));
  }
  return calls;
}

FakeSvnCall FakeSvn::last_call() const {
  auto all = calls();
  if (all.empty()) throw std::runtime_error("the fake svn never ran");
  return std::move(all.back());
}

std::optional<pid_t> FakeSvn::left_child() const {
  if (!std::filesystem::exists(folder_ / "child_pid")) return std::nullopt;
  return static_cast<pid_t>(std::stol(read_file_bytes(folder_ / "child_pid")));
}

bool process_alive(pid_t pid) {
  std::string stat;
  try {
    stat = read_file_bytes("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return false;
  }
  // The state follows the parenthesised command name.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

}  // namespace velmo::test
