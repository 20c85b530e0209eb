/*
 * Reads and writes whole files with POSIX calls. read_regular_file_bounded backs the reading entry
 * points: it opens without blocking, refuses anything but a regular file, and reads to end of
 * file, stopping with only a size once a limit is passed. replace_file_contents writes to a fresh
 * name beside the target, flushes it to disk and renames it over the target, removing the
 * temporary file on failure. file_stamp gathers device, inode, size and modification time in
 * nanoseconds.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/os/fs_files.hpp"
#include "platform/os/os_error.hpp"

namespace velmo::os {
namespace {

// The process id and a counter shared by all calls and threads keep names apart. A leftover file
// under the same name is caught by O_EXCL in the caller.
std::string temporary_name_beside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".velmo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

namespace {

// Every byte of a regular file, or only its size once that is above `limit`.
std::expected<BoundedFile, std::string> read_regular_file_bounded(const std::filesystem::path& path,
                                                                  std::optional<uint64_t> limit) {
  // O_NONBLOCK keeps open from waiting on a named pipe that has no writer.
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
  // Over the limit before any read: nothing is read, and the result has empty bytes plus the size.
  // For example, a 10 MB file with a 1 MB limit reports only 10 MB.
  if (limit && size > *limit) {
    ::close(fd);
    return BoundedFile{{}, size};
  }
  // Read straight into the text at the size the file had when opened, then whatever it gained.
  std::string content(static_cast<size_t>(size), '\0');
  size_t got = 0;
  for (;;) {
    // The file may have grown since fstat, so the limit is checked again against the bytes read so
    // far.
    if (limit && got > *limit) {
      ::close(fd);
      return BoundedFile{{}, got};
    }
    // A full buffer grows by half of what was read, at least 64 KiB. A file stat reports as 0
    // bytes gets 65536 bytes of room; after 200000 bytes it gets 100000 more.
    if (got == content.size()) content.resize(got + std::max<size_t>(got / 2, 65536));
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      // read returns 0 at end of file; EINTR falls through and the loop retries.
      break;
    } else if (errno != EINTR) {
      return fail(last_os_error_text());
    }
  }
  ::close(fd);
  // Drops the unused tail left by the last growth.
  content.resize(got);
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
  std::string temporary;
  int fd = -1;
  // Up to 100 names are tried. Only EEXIST moves on to the next name; any other error ends the
  // call at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporary_name_beside(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::unexpected(last_os_error_text());
  }
  if (fd < 0) return std::unexpected(os_error_text(EEXIST));
  auto fail = [&](int code) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  // Flushes to disk before the rename, so a crash cannot leave the target name on a file whose
  // bytes never reached the disk.
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(code));
  }
  return {};
}

bool is_empty_folder(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  // An error while listing, such as no permission, is reported through ec and counts as not empty.
  const bool empty = std::filesystem::is_empty(path, ec);
  return !ec && empty;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // The time is seconds times 10^9 plus nanoseconds; for example, 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace velmo::os
