/*
 * Escapes text as JSON strings and builds a JSON document in a byte buffer through chained calls.
 * append_json_string copies runs of plain bytes in one append and escapes quotes, backslashes and
 * control bytes. json_string_size predicts that output's length so callers can reserve room first.
 * JsonWriter keeps a stack with one flag per open object or array telling whether it already holds
 * a member, and a flag set by key() so the following value gets no comma. Every begin must be
 * paired with its end, and every key must be followed by exactly one value.
 */
#include "platform/common/json_writer.hpp"

#include <charconv>

#include "platform/common/text.hpp"

namespace velmo::common {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  // run_start marks the first byte not yet copied; unchanged bytes are copied in one append when
  // an escape or the end is reached.
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Bytes from outside (file contents, svn's output, names on disk) need not be UTF-8: each
      // invalid sequence becomes U+FFFD, so the text is always valid JSON.
      size_t invalid = 0;
      // A valid sequence stays in the pending run; otherwise the `invalid` bytes it reports are
      // replaced by one U+FFFD.
      if (const size_t length = utf8_sequence_length(text, i, invalid)) {
        // Minus one because the loop's ++i steps past the sequence's last byte.
        i += length - 1;
        continue;
      }
      out.append(text.substr(run_start, i - run_start));
      out.append("\xEF\xBF\xBD");
      i += invalid - 1;
      run_start = i + 1;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run_start, i - run_start));
    run_start = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\r':
        out.append("\\r");
        break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(esc, 6);
      }
    }
  }
  out.append(text.substr(run_start));
  out.push_back('"');
}

size_t json_string_size(std::string_view text) {
  size_t size = 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t invalid = 0;
      if (const size_t length = utf8_sequence_length(text, i, invalid)) {
        size += length;
        i += length - 1;
      } else {
        size += 3;  // U+FFFD
        i += invalid - 1;
      }
    } else if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      size += 2;
    } else {
      size += c < 0x20 ? 6 : 1;
    }
  }
  return size;
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(json_string_size(text));
  append_json_string(out, text);
  return out;
}

// Right after a key nothing is written. Inside a container a comma comes before every value but
// the first. At top level, where the stack is empty, nothing is written. Because key() calls this
// too, the comma lands before the key, never between a key and its value.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_member_.empty()) {
    if (has_member_.back()) buffer_.push_back(',');
    has_member_.back() = true;
  }
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  buffer_.push_back('{');
  has_member_.push_back(false);
  return *this;
}

// Calls no before_value: the parent's flag was already set when begin_object ran.
JsonWriter& JsonWriter::end_object() {
  buffer_.push_back('}');
  has_member_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  buffer_.push_back('[');
  has_member_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  buffer_.push_back(']');
  has_member_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(buffer_, name);
  buffer_.push_back(':');
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  // Short texts grow the buffer as usual; a long one (a file's text) is measured first, with room
  // for the few bytes that close the document, so the buffer never grows (and copies) around it.
  if (text.size() > 4096) buffer_.reserve(buffer_.size() + json_string_size(text) + 64);
  append_json_string(buffer_, text);
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::number(uint64_t value) {
  before_value();
  // 24 bytes hold the 20 digits of the largest uint64_t, so to_chars cannot run out of room.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  buffer_.append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  buffer_.append("null");
  return *this;
}

// The whole array counts as one value of the enclosing container.
JsonWriter& JsonWriter::string_array(const std::vector<std::string>& texts) {
  begin_array();
  for (const auto& t : texts) string(t);
  return end_array();
}

}  // namespace velmo::common
