#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "common/large_pages.hpp"
#include "os/fs_files.hpp"
#include "os/os_error.hpp"

namespace velmo::os {

std::string temporary_file_name(std::string_view prefix, std::string_view suffix) {
  static std::atomic<unsigned> counter{0};
  std::string name(prefix);
  name.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++)).append(suffix);
  return name;
}
namespace {

// The file a write to `path` replaces: `path` itself, or, when it is a symbolic link, the file the
// link leads to (which need not exist yet), so the link stays a link and its file gets the bytes.
std::filesystem::path replaced_file(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at = path;
  // Link by link, as the system follows them (40 at most, its own limit), to the first name that
  // is not a link.
  for (int links = 0; links < 40; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec)) || ec) break;
    const auto to = fs::read_symlink(at, ec);
    if (ec) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at;
}

}  // namespace

namespace {

// Every byte of a regular file, or only its size once that is above `limit`.
std::expected<BoundedFile, std::string> read_regular_file_bounded(const std::filesystem::path& path,
                                                                  std::optional<uint64_t> limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(last_os_error_text());
  auto fail = [fd](std::string text) -> std::expected<BoundedFile, std::string> {
    ::close(fd);
    return std::unexpected(std::move(text));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(last_os_error_text());
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(std::string(not_a_regular_file_text));
  const auto size = static_cast<uint64_t>(st.st_size);
  if (limit && size > *limit) {
    ::close(fd);
    return BoundedFile{{}, size};
  }
  // Read straight into the text at the size the file had when opened (never zero-filled first), then
  // whatever it gained since, in small steps: the end of a file that did not grow costs one short read.
  std::string content;
  int error = 0;
  // A file read to be shown (one with a limit) gets a quarter more room than its size: its text
  // becomes its JSON in this buffer (common/json_in_place.hpp). Room never written costs nothing.
  content.reserve(static_cast<size_t>(limit ? size + size / 4 + 64 : size));
  common::ask_for_large_pages(content.data(), content.capacity());
  content.resize_and_overwrite(static_cast<size_t>(size), [&](char* data, size_t room) {
    size_t got = 0;
    while (got < room) {
      const ssize_t n = ::read(fd, data + got, room - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        error = errno;
        break;
      }
    }
    return got;
  });
  if (error != 0) return fail(os_error_text(error));
  size_t got = content.size();
  for (;;) {
    if (limit && got > *limit) {
      ::close(fd);
      return BoundedFile{{}, got};
    }
    char more[65536];
    const ssize_t n = ::read(fd, more, sizeof more);
    if (n > 0) {
      content.append(more, static_cast<size_t>(n));
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return fail(last_os_error_text());
    }
  }
  ::close(fd);
  return BoundedFile{std::move(content), std::nullopt};
}

}  // namespace

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path) {
  auto read = read_regular_file_bounded(path, std::nullopt);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(read->bytes);
}

std::expected<BoundedFile, std::string> read_whole_file_within(const std::string& path, uint64_t limit) {
  return read_regular_file_bounded(path, limit);
}

std::expected<std::string, std::string> read_whole_file(const std::string& path) { return read_regular_file(path); }

std::expected<void, std::string> replace_file_contents(const std::string& path, std::string_view bytes) {
  const auto target = replaced_file(path);
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // An existing file keeps its permissions; the new one is made private and given them before it
  // holds anything. A new file gets the usual ones (0666 less the umask).
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // A short name of its own: appending to the target's name would fail for a name near the
    // system's 255-byte limit.
    temporary = (folder / temporary_file_name(".velmo-", ".tmp")).string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return std::unexpected(last_os_error_text());
  }
  if (fd < 0) return std::unexpected(os_error_text(EEXIST));
  auto fail = [&](int code) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  };
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  }
  return {};
}

bool is_empty_folder(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  const bool empty = std::filesystem::is_empty(path, ec);
  return !ec && empty;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace velmo::os
