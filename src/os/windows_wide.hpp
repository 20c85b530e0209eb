#pragma once
// UTF-8 <-> UTF-16 for the wide Windows API (Windows build only).
#include <expected>
#include <string>
#include <string_view>

namespace velmo::os {

// Fails with a short text when `text` is not valid UTF-8.
std::expected<std::wstring, std::string> utf8_to_wide(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

}  // namespace velmo::os
