#pragma once
// Paths from and to the UTF-8 texts the commands carry. On Windows a narrow path would be read in
// the code page, so the conversion goes through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::platform {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace velmo::platform
