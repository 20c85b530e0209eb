#pragma once
// Paths from and to the UTF-8 texts the commands carry. On Windows a narrow path would be read in
// the code page, so the conversion goes through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/text.hpp"
#ifdef _WIN32
#include "os/windows_wide.hpp"
#endif

namespace velmo::os {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// A path as UTF-8 text; what cannot be converted (bytes that are not UTF-8 in a POSIX name, an
// unpaired surrogate in a Windows one) becomes U+FFFD, so the text is always valid UTF-8 and the
// conversion never throws. Names made from UTF-8 texts come back unchanged.
inline std::string utf8_from_path(const std::filesystem::path& path) {
#ifdef _WIN32
  return wide_to_utf8(path.native());
#else
  return common::decode_utf8_lossy(std::string_view(path.native()));
#endif
}

}  // namespace velmo::os
