#pragma once
// Syncing a plugin folder into a working copy's trunk: the plan and the steps that carry it out.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "wp/release_records.hpp"

namespace velmo::wp {

// Whether the files at the same relative path below the two folders differ: by size first, then
// byte for byte; a file that cannot be read counts as modified.
bool is_modified(const std::filesystem::path& plugin_dir, const std::filesystem::path& trunk_dir,
                 std::string_view relative_path);

// The relative path inside the base folder, or "Ruta rechazada: {}" when a component is empty,
// "..", or ".svn" (the working copy's own data), or holds '\' or U+0000, or, on Windows, ':'
// (a drive or a stream). So an accepted path never names a place outside the base.
std::expected<std::filesystem::path, std::string> safe_join(const std::filesystem::path& base,
                                                            std::string_view relative_path);

}  // namespace velmo::wp
