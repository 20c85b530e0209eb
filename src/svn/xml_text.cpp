/*
 * Applies the value rules the reader uses on raw text. append_decoded walks the text one reference
 * at a time and hands each name between '&' and ';' to decode_reference, which appends a
 * predefined entity or a code point as UTF-8. parse_number reads unsigned decimals and checks for
 * overflow before each digit. The trim helpers return subviews without copying. quoted_for_error
 * decodes UTF-8 leniently so it can escape characters that would not show. The functions share no
 * state, and each reports its first fault through `error` and returns false.
 */
#include "svn/xml_text.hpp"

#include <cstring>

#include "common/text.hpp"

namespace velmo::svn::xml {
namespace {

// Letters give 10 to 15, so the `v < base` test is what rejects them in base 10: 'a' gives 10,
// which is not below 10, so the result is -1.
int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

// Decodes the name of one reference (the text between '&' and ';').
bool decode_reference(std::string_view name, std::string& out, std::string& error) {
  // Comes from the text "&;".
  if (name.empty()) {
    error = "empty reference `&;`";
    return false;
  }
  if (name[0] != '#') {
    if (name == "lt")
      out.push_back('<');
    else if (name == "gt")
      out.push_back('>');
    else if (name == "amp")
      out.push_back('&');
    else if (name == "apos")
      out.push_back('\'');
    else if (name == "quot")
      out.push_back('"');
    else {
      error = "unrecognized entity `&" + std::string(name) + ";`";
      return false;
    }
    return true;
  }
  // Only a lowercase 'x' selects hexadecimal; "&#X41;" stays in base 10 and then fails on the
  // digit 'X'.
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && digits[0] == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  auto invalid = [&] {
    error = "invalid character reference `&" + std::string(name) + ";`";
    return false;
  };
  if (digits.empty()) return invalid();
  uint32_t value = 0;
  for (char c : digits) {
    int d = digit_value(c, base);
    if (d < 0) return invalid();
    value = value * base + d;
    // Checking after every digit keeps the value within uint32_t: at most 0x10FFFF * 16 + 15 is
    // reached before the check. Leading zeros are allowed, so "&#00065;" appends 'A'.
    if (value > 0x10FFFF) return invalid();
  }
  // NUL and the surrogate range are refused, so "&#xD800;" fails while "&#x41;" appends 'A'.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return invalid();
  common::append_utf8(out, value);
  return true;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters written as \u{..} in error texts besides the control characters: invisible format
// characters, line and paragraph separators and private use.
bool is_unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

}  // namespace

// Each pass copies the plain text before the next '&', decodes one reference and drops it from
// `raw`; "a&amp;b" appends "a", then "&", then "b". On failure `out` keeps whatever was already
// appended.
bool append_decoded(std::string_view raw, std::string& out, std::string& error) {
  for (;;) {
    std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos) {
      out.append(raw);
      return true;
    }
    out.append(raw.substr(0, amp));
    // The nearest ';' closes the reference, so "& b;" reads the name " b" and fails as an
    // unrecognized entity.
    std::size_t semicolon = raw.find(';', amp + 1);
    if (semicolon == std::string_view::npos) {
      error = "unterminated reference: `&` without a closing `;`";
      return false;
    }
    if (!decode_reference(raw.substr(amp + 1, semicolon - amp - 1), out, error)) return false;
    raw.remove_prefix(semicolon + 1);
  }
}

bool parse_number(std::string_view raw, uint64_t& value, std::string& error) {
  if (raw.empty()) {
    error = "cannot parse integer from empty string";
    return false;
  }
  std::string_view digits = raw;
  // Exactly one leading '+' is allowed; "+" alone, "-1" and " 1" fail with the invalid digit
  // message, since nothing is trimmed here.
  if (digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) {
    error = "invalid digit found in string";
    return false;
  }
  uint64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      error = "invalid digit found in string";
      return false;
    }
    uint64_t d = static_cast<uint64_t>(c - '0');
    // This is result * 10 + d <= UINT64_MAX rearranged so it cannot overflow: 18446744073709551615
    // passes, and 18446744073709551616 fails on its last digit.
    if (result > (UINT64_MAX - d) / 10) {
      error = "number too large to fit in target type";
      return false;
    }
    result = result * 10 + d;
  }
  // `value` is written only on success.
  value = result;
  return true;
}

std::string_view trim_leading_xml_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_xml_space(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim_trailing_xml_space(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_xml_space(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string quoted_for_error(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone: one byte below 0x80, two below 0xE0, three below
    // 0xF0, otherwise four. A sequence cut short by the end of the text is shortened to the bytes
    // that are left.
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > text.size()) len = text.size() - i;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (is_unprintable(c)) {
          out += "\\u{";
          bool started = false;
          for (int shift = 20; shift >= 0; shift -= 4) {
            int d = (c >> shift) & 0xF;
            if (d || started || shift == 0) {
              out.push_back(hex[d]);
              started = true;
            }
          }
          out += "}";
        } else {
          // Printable characters keep their original bytes instead of being re-encoded.
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += "\"";
  return out;
}

}  // namespace velmo::svn::xml
