/*
 * Creates a temporary file holding given bytes, removed again by its destructor, and passes text
 * for child-process files through unchanged as UTF-8. mkostemp picks a unique name from the
 * template and opens it. The PrivateFile is built before writing, so a failed write still removes
 * the file when that object goes away.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/fs_files.hpp"
#include "platform/os/os_error.hpp"
#include "platform/os/private_file.hpp"

namespace velmo::os {

std::expected<PrivateFile, std::string> PrivateFile::create(std::string_view bytes) {
  std::error_code ec;
  auto folder = std::filesystem::temp_directory_path(ec);
  // Without a known temporary folder, /tmp is used.
  if (ec) folder = "/tmp";
  std::string name = (folder / "velmo-XXXXXX").string();
  // mkstemp creates the file new, with mode 0600.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error_text());
  // From here on the file belongs to `file`, whose destructor unlinks its path on every return.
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

std::optional<std::string> text_for_child_file(std::string_view utf8) { return std::string(utf8); }

std::optional<std::string> text_of_child_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace velmo::os
