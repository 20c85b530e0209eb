/*
 * Converts between UTF-8 and the UTF-16 of the wide Windows API in two passes: one call with no
 * buffer learns the output length, and a second fills a string of exactly that length. Empty input
 * returns an empty string without calling Windows.
 */
#include "os/windows_wide.hpp"

#include <windows.h>

#include <climits>

namespace velmo::os {

std::expected<std::wstring, std::string> utf8_to_wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::unexpected("text too long");
  const int in_len = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_len, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes the sizing call fail with 0 on any invalid byte sequence instead of
  // putting U+FFFD in its place.
  if (n <= 0) return std::unexpected("text is not valid UTF-8");
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_len, wide.data(), n);
  return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int in_len = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), in_len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), in_len, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace velmo::os
