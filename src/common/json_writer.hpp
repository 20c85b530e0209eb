#pragma once
// A compact JSON writer that appends straight into one growing buffer, keys in the order written.
// Strings: '"' and '\' escaped, \b \t \n \f \r short forms, other controls as \u00xx (lower-case
// hex), everything else (solidus, U+007F, non-ASCII) as its UTF-8 bytes; bytes that are not
// UTF-8 are written as U+FFFD, one for each maximal invalid sequence, so the output is valid JSON.
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace velmo::common {

class JsonWriter {
 public:
  JsonWriter() { buffer_.reserve(128); }

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& number(uint64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& string_array(const std::vector<std::string>& texts);

  const std::string& text() const& { return buffer_; }
  std::string take() && { return std::move(buffer_); }

 private:
  void before_value();
  std::string buffer_;
  // One flag per open container: whether a member has been written yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

// One JSON string for a text, by the rule above.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);
// The number of bytes append_json_string writes for the text, quotes included: reserving it first
// writes a file's text of many megabytes in one allocation, never copied by a growing buffer.
size_t json_string_size(std::string_view text);

// The letter of a character's two-character JSON escape ('n' for a line feed, '"' for a quote),
// or 0 when it has none and is written as \u00XX (or as itself).
constexpr char json_short_escape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

}  // namespace velmo::common
