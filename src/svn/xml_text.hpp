#pragma once
// Value rules of the svn XML reader: references, numbers, white-space trimming, and how a piece
// of text is quoted in an error message.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::svn::xml {

// Appends `raw` to `out` with its references decoded (the five predefined entities and decimal or
// hexadecimal character references). On a bad reference returns false and sets `error`.
bool append_decoded(std::string_view raw, std::string& out, std::string& error);

// Reads an unsigned 64-bit decimal number exactly as written: an optional '+' and digits.
// On failure returns false and sets `error`.
bool parse_number(std::string_view raw, uint64_t& value, std::string& error);

// XML white space: space, tab, carriage return and line feed.
std::string_view trim_leading_xml_space(std::string_view text);
std::string_view trim_trailing_xml_space(std::string_view text);

// The text in double quotes with quotes, backslashes and control characters escaped.
std::string quoted_for_error(std::string_view text);

}  // namespace velmo::svn::xml
