#pragma once
// Whole-file reading and writing. Error texts are the operating system's own (" (os error N)").
#include <expected>
#include <string>
#include <string_view>

namespace velmo::platform {

// Every byte of the file.
std::expected<std::string, std::string> read_whole_file(const std::string& path);

// Writes the bytes to a new file beside `path` and renames it over `path`, so readers see the old
// content or the new one, never a part; on failure `path` is left as it was.
std::expected<void, std::string> replace_file_contents(const std::string& path, std::string_view bytes);

// True when `path` names an existing folder (links followed) without any entry.
bool is_empty_folder(const std::string& path);

}  // namespace velmo::platform
