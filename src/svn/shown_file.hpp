#pragma once
// What a diff can show of a file: its text (UTF-8, or decoded from Windows-1252), or instead a
// notice when the file is binary or too large to hand to the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::svn {

// Larger files are never sent to the page: one string of gigabytes would take the web view's memory
// and the diff editor could not show it anyway.
inline constexpr uint64_t shown_file_limit = 64ull * 1024 * 1024;

enum class ShownKind { text, binary, too_large };

struct ShownFile {
  ShownKind kind = ShownKind::text;
  // "utf-8" or "windows-1252" for a text; absent otherwise.
  std::optional<std::string> encoding;
  // The text (UTF-8) of a text, the notice of a file too large, empty for a binary file.
  std::string text;
};

// "El archivo ocupa {} MB; ábrelo con la herramienta externa.", the size in MiB rounded up; an
// unknown size reads "más de 64".
std::string too_large_text(std::optional<uint64_t> size);
ShownFile too_large_file(std::optional<uint64_t> size);

// A NUL byte makes the bytes binary; UTF-8 is a text as it is; other bytes are Windows-1252 text
// (ISO-8859-1 included) unless they hold one of the five bytes that encoding leaves undefined.
ShownFile shown_file_of(std::string bytes);

// Whether an svn:mime-type value names text, as svn itself reads it: unset, "text/...", and the two
// image types that are text files.
bool is_text_mime_type(std::string_view mime_type);

}  // namespace velmo::svn
