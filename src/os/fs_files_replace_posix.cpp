#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "os/fs_files.hpp"
#include "os/fs_files_replace.hpp"
#include "os/os_error.hpp"

namespace velmo::os {

namespace fs = std::filesystem;

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close succeeded (a late write error can surface here).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// Opened without blocking so a named pipe cannot wait for a writer; nothing changes for a file.
// Looked at before the open as well: opening a socket fails with a reason of its own (ENXIO).
std::expected<Descriptor, std::string> open_regular(const fs::path& path, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_os_error_text());
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(not_a_regular_file_text));
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(last_os_error_text());
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_os_error_text());
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(not_a_regular_file_text));
  return fd;
}

// 0 when every byte of `in` reached `out`, else the errno of the failing call.
int copy_bytes_through_buffer(int in, int out) {
  constexpr size_t chunk = 128 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), chunk);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.get() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

// copy_bytes_through_buffer, with the kernel copying the `size` bytes the file had when opened
// where it can. A file system or kernel that cannot copy between these two files says so on the
// first call, before any byte moved, and the loop of our own takes over.
int copy_bytes(int in, int out, off_t size) {
  off_t done = 0;
  while (done < size) {
    const ssize_t put = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (put > 0) {
      done += put;
      continue;
    }
    if (put == 0) return 0;  // the file got shorter since it was opened
    if (errno == EINTR) continue;
    if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM ||
                      errno == EBADF)) {
      return copy_bytes_through_buffer(in, out);
    }
    return errno;
  }
  return 0;
}

}  // namespace

std::expected<void, std::string> copy_to_new_file(const fs::path& source, const fs::path& destination) {
  struct stat st {};
  auto in = open_regular(source, st);
  if (!in) return std::unexpected(std::move(in.error()));
  // The source's permission bits (the executable bit of a script) come along.
  Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
  if (!out.valid()) return std::unexpected(last_os_error_text());
  int failure = copy_bytes(in->get(), out.get(), st.st_size);
  if (!out.close() && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(destination.c_str());
    return std::unexpected(os_error_text(failure));
  }
  return {};
}

std::expected<void, std::string> rename_replacing(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_os_error_text());
  return {};
}

std::expected<bool, std::string> rename_if_present(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(last_os_error_text());
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::expected<FileLock, std::string> lock_file(const fs::path& path) {
  // flock belongs to the open file, not the process: a second open of the same file in this
  // process waits as another process would.
  Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::unexpected(last_os_error_text());
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(last_os_error_text());
  }
  const int handle = fd.get();
  (void)fd.release();
  return FileLock(handle);
}

}  // namespace velmo::os
