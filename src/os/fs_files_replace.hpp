#pragma once
// The file steps of changing a folder by name rather than in place: a copy into a new file, a
// rename that replaces, and a lock that keeps two such changes of one folder apart. None of them
// writes into an existing file, so a hard link of a replaced file elsewhere keeps its bytes.
// Error texts are the operating system's own (" (os error N)").
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace velmo::os {

// Copies the bytes of the regular file `source` (links followed; a folder fails with the system's
// own text, anything else, a socket, a pipe or a device, with not_a_regular_file_text, and opening
// never waits for a pipe's writer) into the new file `destination`, which must not exist yet, with the source's
// permission bits. The kernel copies the bytes where it can (copy_file_range: no trip through this process, a reflink
// on file systems that share blocks), else a read and write loop does; either way a failing write
// reports its real reason (a full disk: "No space left on device"). On failure the new file is
// removed again.
std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& source,
                                                  const std::filesystem::path& destination);

// Renames `from` to `to`, replacing a file at `to` by name.
std::expected<void, std::string> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// rename_replacing of a file that may be missing: answers false, changing nothing, when `from`
// does not exist.
std::expected<bool, std::string> rename_if_present(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock on a file, held until the value goes. The system releases it when the
// process ends, however it ends, so a crash never leaves it taken.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  friend std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path);
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

// Takes the lock of the file at `path` (created when missing), waiting while another call or
// process holds it.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path);

}  // namespace velmo::os
