#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/os/fs_files.hpp"
#include "platform/os/fs_files_replace.hpp"
#include "platform/os/os_error.hpp"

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
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close succeeded (a late write error can surface here).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A name in the folder of `neighbour` that belongs to this process and this call; short, so that it
// fits whatever the length of the target's own name.
fs::path own_name_beside(const fs::path& neighbour) {
  static std::atomic<unsigned> counter{0};
  return neighbour.parent_path() / (".velmo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
}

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
int copy_bytes(int in, int out) {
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

}  // namespace

std::expected<void, std::string> check_readable_regular_file(const fs::path& path) {
  struct stat st {};
  auto fd = open_regular(path, st);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return {};
}

std::expected<fs::path, std::string> copy_beside(const fs::path& source, const fs::path& target) {
  struct stat st {};
  auto in = open_regular(source, st);
  if (!in) return std::unexpected(std::move(in.error()));
  fs::path staged;
  Descriptor out(-1);
  for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
    staged = own_name_beside(target);
    // The source's permission bits (the executable bit of a script) come along.
    out = Descriptor(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (!out.valid() && errno != EEXIST) return std::unexpected(last_os_error_text());
  }
  if (!out.valid()) return std::unexpected(os_error_text(EEXIST));
  int failure = copy_bytes(in->get(), out.get());
  if (!out.close() && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(staged.c_str());
    return std::unexpected(os_error_text(failure));
  }
  return staged;
}

std::expected<fs::path, std::string> move_aside(const fs::path& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path aside = own_name_beside(path);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_os_error_text());
    // A file system that cannot refuse to replace: the name is checked first instead.
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    return std::unexpected(last_os_error_text());
  }
  return std::unexpected(os_error_text(EEXIST));
}

std::expected<void, std::string> rename_replacing(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_os_error_text());
  return {};
}

}  // namespace velmo::os
