#pragma once
// Whole-file reading and writing. Error texts are the operating system's own (" (os error N)").
#include <expected>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::os {

// The error text for a path that is neither a regular file nor a folder.
inline constexpr std::string_view not_a_regular_file_text = "no es un archivo normal";

// Every byte of a regular file (links followed). It is opened without blocking and checked on the
// open handle, so a named pipe (which would wait for a writer) or a device such as /dev/zero (which
// never ends) fails at once with not_a_regular_file_text; a folder fails with the system's text.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path);

// read_regular_file of a UTF-8 path.
std::expected<std::string, std::string> read_whole_file(const std::string& path);

// A file read with a size limit: its bytes, or, for a file larger than the limit, only its size.
struct BoundedFile {
  std::string bytes;
  std::optional<uint64_t> size_above_limit;
};

// read_whole_file that refuses a file above `limit` bytes: the size of the open file decides
// before anything is read, and a file that grows past the limit while it is read stops there.
// The bytes come with room past their end for the JSON escapes of a text shown (on Linux).
std::expected<BoundedFile, std::string> read_whole_file_within(const std::string& path, uint64_t limit);

// A name of this process's own for a temporary file: `prefix`, the process id, '-', a number that
// counts up within the process, `suffix` (".velmo-4242-0.tmp"). Never the same twice in one
// process, and a leftover names the process that made it; the caller still creates the file as a
// new one only (another process may have left that name).
std::string temporary_file_name(std::string_view prefix, std::string_view suffix);

// Writes the bytes to a new file beside `path`, under a short name of its own, and renames it over
// `path`, so readers see the old content or the new one, never a part; on failure `path` is left
// as it was. An existing file keeps its permissions (POSIX). When `path` is a symbolic link, the
// file it leads to is the one replaced and the link stays (POSIX; on Windows the link itself is
// replaced).
std::expected<void, std::string> replace_file_contents(const std::string& path, std::string_view bytes);

// True when `path` names an existing folder (links followed) without any entry.
bool is_empty_folder(const std::string& path);

// What tells one state of a file from another without reading it: the file's identity on its
// volume, its size and its modification time (links followed).
struct FileStamp {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // in the system's own units
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; none when it cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace velmo::os
