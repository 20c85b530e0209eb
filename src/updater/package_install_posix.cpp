/*
 * Stages a downloaded package on Linux as a hidden temporary file next to the executable, writes
 * it, verifies it by reading it back from disk, and installs it by renaming it over the
 * executable. Calls must run create, append as often as needed, verify, then install. append
 * clears the verified flag, so install refuses a package written to after its check. discard, run
 * by the destructor, closes and removes whatever is still staged.
 */
#include "updater/package_install.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "common/text.hpp"
#include "os/os_error.hpp"

namespace velmo::updater {
namespace {

std::unexpected<std::string> write_failure(const std::filesystem::path& path, int code) {
  return std::unexpected(
      common::format_template("No se pudo escribir {}: {}", {path.string(), os::os_error_text(code)}));
}

}  // namespace

void remove_update_leftovers(const std::filesystem::path&) {}

std::expected<StagedPackage, std::string> StagedPackage::create(const std::filesystem::path& target, std::string_view) {
  std::filesystem::path folder = target.parent_path();
  // E.g. a target of /opt/velmo/velmo gives /opt/velmo/.velmo.update-XXXXXX; mkostemp overwrites
  // the Xs in place, hence the writable, terminated buffer.
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600: nothing can run it while it is unverified.
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    int code = errno;
    return std::unexpected(common::format_template("No se puede escribir en la carpeta de la aplicación {}: {}",
                                                   {folder.string(), os::os_error_text(code)}));
  }
  return StagedPackage(target, std::filesystem::path(name.data()), fd, std::string());
}

// Safe to call repeatedly: both fields are reset, and a cleared path means nothing is unlinked.
void StagedPackage::discard() {
  if (file_ != kNoFile) close(file_);
  file_ = kNoFile;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

std::expected<void, std::string> StagedPackage::append(std::string_view bytes) {
  verified_ = false;
  while (!bytes.empty()) {
    // A short write leaves the rest for the next pass; EINTR retries the same bytes.
    ssize_t n = write(file_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return write_failure(path_, errno);
    }
    bytes.remove_prefix(size_t(n));
  }
  return {};
}

std::expected<void, std::string> StagedPackage::verify(const PublicKey& key, const Signature& sig) {
  // The data is flushed first so the check reads what lies on disk; pread with its own offset does
  // not depend on the position the writes left.
  if (fsync(file_) != 0) return write_failure(path_, errno);
  SignatureCheck check(key, sig);
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  while (true) {
    ssize_t n = pread(file_, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(
          common::format_template("No se pudo leer {}: {}", {path_.string(), os::last_os_error_text()}));
    }
    if (n == 0) break;
    check.update(std::string_view(buffer.data(), size_t(n)));
    offset += n;
  }
  auto result = check.finish();
  if (!result) return result;
  verified_ = true;
  return {};
}

std::expected<InstallOutcome, std::string> StagedPackage::install() {
  if (!verified_) return std::unexpected(std::string("El paquete no se ha verificado."));
  struct stat current {};
  mode_t mode = 0755;
  // The target's permission bits are reused; when stat fails, 0755 is used. The owner always gets
  // read, write and execute: a 0644 target gives 0744.
  if (stat(target_.c_str(), &current) == 0) mode = current.st_mode & 07777;
  mode |= S_IRUSR | S_IWUSR | S_IXUSR;
  if (fchmod(file_, mode) != 0) return write_failure(path_, errno);
  // file_ is reset even on failure so discard does not close it twice, while path_ stays so the
  // staged file is still removed.
  if (close(file_) != 0) {
    file_ = kNoFile;
    return write_failure(path_, errno);
  }
  file_ = kNoFile;
  if (rename(path_.c_str(), target_.c_str()) != 0) {
    int code = errno;
    return std::unexpected(
        common::format_template("No se pudo reemplazar {}: {}", {target_.string(), os::os_error_text(code)}));
  }
  // Cleared so the destructor does not unlink the freshly installed executable.
  path_.clear();
  // Make the rename itself durable.
  int dir = open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the folder cannot be opened, the install is still reported, since the rename has already
  // taken place.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return InstallOutcome::installed;
}

}  // namespace velmo::updater
