/*
 * POSIX side of PrivateFile. mkostemp makes each file in the temporary folder under a name
 * carrying the creator's process id; the file is then filled and later removed by the destructor.
 * remove_private_file_leftovers reads that id back from the names and removes this user's regular
 * files whose maker no longer runs. Text for and from child files passes through unchanged.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

#include "os/fs_files.hpp"
#include "os/os_error.hpp"
#include "os/private_file.hpp"

namespace velmo::os {

namespace {

constexpr std::string_view name_prefix = "velmo-targets-";

std::filesystem::path temporary_folder() {
  std::error_code ec;
  auto folder = std::filesystem::temp_directory_path(ec);
  // Falls back to /tmp when temp_directory_path fails, as when TMPDIR names no folder.
  return ec ? std::filesystem::path("/tmp") : folder;
}

// The id of the process that made a file of ours, from its name "velmo-targets-<pid>-XXXXXX".
std::optional<pid_t> maker_of(std::string_view name) {
  if (!name.starts_with(name_prefix)) return std::nullopt;
  name.remove_prefix(name_prefix.size());
  const auto dash = name.find('-');
  // Needs at least one digit before a dash and exactly six characters after it, the length
  // mkostemp fills. Example: "velmo-targets-4321-a1B2c3" gives 4321, while "velmo-targets--a1B2c3"
  // gives nothing.
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return std::nullopt;
  long long pid = 0;
  for (const char c : name.substr(0, dash)) {
    // Stops past a billion so the value cannot overflow; a pid of zero is refused below.
    if (c < '0' || c > '9' || pid > 1'000'000'000) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional<pid_t>(static_cast<pid_t>(pid)) : std::nullopt;
}

}  // namespace

std::expected<PrivateFile, std::string> PrivateFile::create(std::string_view bytes) {
  std::string name =
      (temporary_folder() / (std::string(name_prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkstemp creates the file new, with mode 0600.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error_text());
  // Made before any write so that every failing return below removes the file through the
  // destructor.
  PrivateFile file(name);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return std::unexpected(os_error_text(code));
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(last_os_error_text());
  return file;
}

PrivateFile::~PrivateFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void remove_private_file_leftovers() {
  const auto folder = temporary_folder();
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
    const auto pid = maker_of(entry->path().filename().native());
    // Another user's file, or one of a process still running (ours included), stays.
    if (!pid || *pid == ::getpid() || ::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    // lstat keeps a link from being followed, and only a regular file owned by the effective user
    // is removed.
    if (::lstat(entry->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(entry->path().c_str());
  }
}

std::optional<std::string> text_for_child_file(std::string_view utf8) { return std::string(utf8); }

std::optional<std::string> text_of_child_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace velmo::os
