#pragma once
// Text helpers shared by every subsystem: Unicode white space, UTF-8 checks, decoding and
// encoding, ASCII case.
#include <string>
#include <string_view>

namespace velmo::common {

// Removes Unicode white space from both ends (the text must be UTF-8; invalid bytes are kept).
std::string_view trim_white_space(std::string_view text);

// True when the text consists only of Unicode white space (also when it is empty).
bool is_blank(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that starts at `i` (i < bytes.size()), or 0 when
// none does; then `invalid` receives the length of the maximal invalid subpart there (at least 1),
// which one U+FFFD replaces.
size_t utf8_sequence_length_of_any(std::string_view bytes, size_t i, size_t& invalid);
inline size_t utf8_sequence_length(std::string_view bytes, size_t i, size_t& invalid) {
  // The common cases inline (two bytes; three bytes whose lead allows every continuation byte);
  // the rest, and every invalid sequence, out of line.
  const auto continues = [&](size_t k) {
    return k < bytes.size() && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
  };
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead >= 0xC2 && lead <= 0xDF && continues(i + 1)) return 2;
  if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && continues(i + 1) && continues(i + 2)) return 3;
  return utf8_sequence_length_of_any(bytes, i, invalid);
}

// Decodes bytes as UTF-8, replacing every invalid sequence with U+FFFD the way
// the WHATWG decoder does (maximal subparts). Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);
std::string decode_utf8_lossy(std::string&& bytes);

// Appends the UTF-8 bytes of one code point (at most U+10FFFF; the caller rules out surrogates).
void append_utf8(std::string& out, char32_t c);

// ASCII letters in lower case; every other byte, UTF-8 ones included, unchanged.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);
// True when the texts are equal once their ASCII letters are in lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Reads the line that starts at `pos`, without its '\n' and one '\r' before it, and moves `pos`
// past it. Call while pos < text.size(); a last line without '\n' counts as a line.
std::string_view next_line(std::string_view text, size_t& pos);

// Fills each "{}" of a template in order with the given texts.
std::string format_template(std::string_view templ, std::initializer_list<std::string_view> values);

}  // namespace velmo::common
