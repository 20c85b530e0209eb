#pragma once
// Inspection of a plugin folder before a release: main file and header, readme fields, asset
// names, ".distignore" and the files that ship, with every finding as a warning.
#include <string>
#include <string_view>

#include "wp/release_records.hpp"

namespace velmo::wp {

// The value of the first 'key: value' line among the first 80 lines (leading white space and
// '*' ignored, key compared case-insensitively), trimmed; empty when no line has the key.
std::string read_header_field(std::string_view text, std::string_view key);

// Whether the plugin directory recognises a file of the asset folder as a banner, icon or screenshot.
bool is_known_asset_name(std::string_view relative_path);

InspectionWarning new_warning(std::string code, bool blocking, std::string detail);

}  // namespace velmo::wp
