#pragma once
// File-system helpers of the plugin workflow: the operating-system text of a file-system error,
// whole-file reads, file comparison and file identities. (UTF-8 texts to paths and back:
// os/utf8_path.hpp.)
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmo::wp {

// The operating system's own text for a file-system error, ending in " (os error N)".
std::string fs_error_text(const std::error_code& error);

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// The whole content of a file when it can be read and is valid UTF-8, without a leading
// byte-order mark (an editor's U+FEFF would otherwise stick to the first line).
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// The first `limit` bytes of a regular file (all of a shorter one), read without taking in the
// rest, when they are valid UTF-8 apart from a character that the limit cuts short (dropped);
// a leading byte-order mark is dropped as well.
std::optional<std::string> read_utf8_head(const std::filesystem::path& path, size_t limit);

// A '/'-separated relative path below a folder, in the platform's own notation.
std::filesystem::path::string_type native_join(const std::filesystem::path& base, std::string_view relative_path);

// Whether two files differ: in size, else in their bytes. A file whose size or content cannot be
// read (missing, a folder, unreadable) counts as different.
bool files_differ(const std::filesystem::path::string_type& a, const std::filesystem::path::string_type& b);

// Compares the files at the same relative paths below two folders, like files_differ. Meant for
// paths in sorted order: the folders of the previous path stay open for the next.
class FileComparer {
 public:
  FileComparer(std::filesystem::path a_root, std::filesystem::path b_root);
  ~FileComparer();
  FileComparer(const FileComparer&) = delete;
  FileComparer& operator=(const FileComparer&) = delete;
  bool differ(std::string_view relative_path);

 private:
  struct Folders;
  std::filesystem::path a_root_;
  std::filesystem::path b_root_;
  std::unique_ptr<Folders> folders_;
};

// What tells one folder from another (device and inode, or volume and file index), links followed.
struct FileId {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies below it, compared component by component (so 'p/trunk2'
// is not inside 'p/trunk'); both are meant to be canonical.
bool is_same_or_inside(const std::filesystem::path& inner, const std::filesystem::path& outer);

// True when a text holds U+0000: C and C++ path calls would stop at it and name another place.
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace velmo::wp
