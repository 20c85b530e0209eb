/*
 * Decides what a diff can show of a file's bytes: binary when they hold a NUL byte, UTF-8 text as
 * it is, otherwise Windows-1252 decoded to UTF-8, and binary again when a byte is undefined there.
 * Files past the size limit get a Spanish notice with their size instead of their text.
 */
#include "svn/shown_file.hpp"

#include <algorithm>
#include <array>

#include "common/text.hpp"

namespace velmo::svn {
namespace {

constexpr uint64_t mebibyte = 1024 * 1024;

// The code points of the bytes 0x80 to 0x9F in Windows-1252; 0 where the encoding defines none.
constexpr std::array<char32_t, 32> windows_1252_high = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t windows_1252_code_point(unsigned char byte) {
  // Only 0x80–0x9F differ from Latin-1; any other byte is its own code point, so 0xE9 becomes
  // U+00E9.
  if (byte >= 0x80 && byte <= 0x9F) return windows_1252_high[byte - 0x80];
  return byte;
}

// The bytes as Windows-1252 text, or nothing when one of them is undefined there.
std::optional<std::string> decode_windows_1252(std::string_view bytes) {
  std::string out;
  // The extra eighth is room for bytes above 0x7F, which take two or three UTF-8 bytes each.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const char32_t cp = windows_1252_code_point(static_cast<unsigned char>(c));
    // Zero marks the five undefined bytes; a real 0x00 never gets here because shown_file_of sends
    // NUL-holding bytes to binary first.
    if (cp == 0) return std::nullopt;
    common::append_utf8(out, cp);
  }
  return out;
}

ShownFile binary_file() { return ShownFile{ShownKind::binary, std::nullopt, {}}; }

}  // namespace

std::string too_large_text(std::optional<uint64_t> size) {
  // Rounds up to whole MiB: 64 MiB plus one byte gives (67108865 + 1048575) / 1048576 = 65.
  const std::string amount = size ? std::to_string((*size + mebibyte - 1) / mebibyte)
                                  : "más de " + std::to_string(shown_file_limit / mebibyte);
  return common::format_template("El archivo ocupa {} MB; ábrelo con la herramienta externa.", {amount});
}

ShownFile too_large_file(std::optional<uint64_t> size) {
  return ShownFile{ShownKind::too_large, std::nullopt, too_large_text(size)};
}

ShownFile shown_file_of(std::string bytes) {
  // Checked before UTF-8 validity, which accepts NUL bytes.
  if (bytes.find('\0') != std::string::npos) return binary_file();
  if (common::is_valid_utf8(bytes)) return ShownFile{ShownKind::text, "utf-8", std::move(bytes)};
  auto decoded = decode_windows_1252(bytes);
  if (!decoded) return binary_file();
  return ShownFile{ShownKind::text, "windows-1252", std::move(*decoded)};
}

bool is_text_mime_type(std::string_view mime_type) {
  const auto value = common::trim_white_space(mime_type);
  // An unset or blank mime type counts as text.
  if (value.empty()) return true;
  if (value.size() >= 5 && common::equals_ignoring_ascii_case(value.substr(0, 5), "text/")) return true;
  return common::equals_ignoring_ascii_case(value, "image/x-xbitmap") ||
         common::equals_ignoring_ascii_case(value, "image/x-xpixmap");
}

}  // namespace velmo::svn
