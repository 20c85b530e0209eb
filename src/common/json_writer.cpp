#include "common/json_writer.hpp"

#include <charconv>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/byte_words.hpp"
#include "common/large_pages.hpp"

#include "common/text.hpp"

namespace velmo::common {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// Where the run that starts at `i` and is written as it stands ends: printable ASCII other than
// '"' and '\\', and well-formed UTF-8 sequences. Plain ASCII is stepped over a word at a time.
size_t plain_run_end(std::string_view text, size_t i) {
  const size_t size = text.size();
  while (i < size) {
    while (i + 8 <= size) {
      const uint64_t word = byte_words::load(text.data() + i);
      const uint64_t special = byte_words::non_ascii(word) | byte_words::below(word, 0x20) |
                               byte_words::equal_to(word, '"') | byte_words::equal_to(word, '\\');
      if (special) {
        i += byte_words::first_flagged(special);
        break;
      }
      i += 8;
    }
    if (i >= size) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t invalid = 0;
      const size_t length = utf8_sequence_length(text, i, invalid);
      if (length == 0) return i;
      i += length;
      continue;
    }
    if (c < 0x20 || c == '"' || c == '\\') return i;
    ++i;
  }
  return size;
}

// The length of what stands in JSON for the byte at `i`, which ends a plain run; the number of
// input bytes it replaces goes to `consumed`.
size_t escape_size(std::string_view text, size_t i, size_t& consumed) {
  const auto c = static_cast<unsigned char>(text[i]);
  consumed = 1;
  if (c >= 0x80) {
    // Bytes from outside (file contents, svn's output, names on disk) need not be UTF-8: each
    // invalid sequence becomes U+FFFD, so the text is always valid JSON.
    utf8_sequence_length(text, i, consumed);
    return replacement.size();
  }
  switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
      return 2;
    default:
      return 6;
  }
}

// Writes the escape for the byte at `i` (which ends a plain run) at `to`; returns the end of what
// it wrote, and the number of input bytes it replaces goes to `consumed`.
char* write_escape(char* to, std::string_view text, size_t i, size_t& consumed) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto c = static_cast<unsigned char>(text[i]);
  consumed = 1;
  if (c >= 0x80) {
    utf8_sequence_length(text, i, consumed);
    return std::ranges::copy(replacement, to).out;
  }
  const char short_form = json_short_escape(c);
  *to++ = '\\';
  if (short_form) {
    *to++ = short_form;
    return to;
  }
  const char rest[5] = {'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
  return std::ranges::copy(rest, to).out;
}

// Writes the JSON string of `text` at `to`, which has room for json_string_size(text) bytes, in one
// pass. Plain ASCII is copied a word at a time: a word is stored whole before its special byte is
// found, which stays within that room because every input byte stands for at least one output byte.
char* write_json_string(char* to, std::string_view text) {
  const char* from = text.data();
  const size_t size = text.size();
  *to++ = '"';
  for (size_t i = 0; i < size;) {
    while (i + 8 <= size) {
      const uint64_t word = byte_words::load(from + i);
      std::memcpy(to, from + i, 8);
      const uint64_t special = byte_words::non_ascii(word) | byte_words::below(word, 0x20) |
                               byte_words::equal_to(word, '"') | byte_words::equal_to(word, '\\');
      if (special) {
        const size_t plain = byte_words::first_flagged(special);
        i += plain;
        to += plain;
        break;
      }
      i += 8;
      to += 8;
    }
    if (i >= size) break;
    const auto c = static_cast<unsigned char>(from[i]);
    if (c >= 0x80) {
      size_t invalid = 0;
      if (const size_t length = utf8_sequence_length(text, i, invalid)) {
        to = std::copy_n(from + i, length, to);
        i += length;
        continue;
      }
    } else if (c >= 0x20 && c != '"' && c != '\\') {
      *to++ = static_cast<char>(c);
      ++i;
      continue;
    }
    size_t consumed;
    to = write_escape(to, text, i, consumed);
    i += consumed;
  }
  *to++ = '"';
  return to;
}

// Appends the JSON string of `text`, whose json_string_size is `size`.
void append_sized(std::string& out, std::string_view text, size_t size) {
  const size_t start = out.size();
  if (size >= large_buffer_size) {
    // With room for the bytes that close a document, so the buffer never grows around the text.
    if (out.capacity() - start < size + 64) out.reserve(start + size + 64);
    ask_for_large_pages(out.data() + start, size);
  }
  out.resize_and_overwrite(start + size, [&](char* buffer, size_t) {
    return static_cast<size_t>(write_json_string(buffer + start, text) - buffer);
  });
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) { append_sized(out, text, json_string_size(text)); }

size_t json_string_size(std::string_view text) {
  size_t size = 2;
  for (size_t i = 0;;) {
    const size_t end = plain_run_end(text, i);
    size += end - i;
    if (end == text.size()) break;
    size_t consumed;
    size += escape_size(text, end, consumed);
    i = end + consumed;
  }
  return size;
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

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
  // A long text (a file's contents) gets room for the few bytes that close the document too, so the
  // buffer never grows (and copies) around it.
  const size_t size = json_string_size(text);
  if (size > 4096) buffer_.reserve(buffer_.size() + size + 64);
  append_sized(buffer_, text, size);
  return *this;
}

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::number(uint64_t value) {
  before_value();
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

JsonWriter& JsonWriter::string_array(const std::vector<std::string>& texts) {
  begin_array();
  for (const auto& t : texts) string(t);
  return end_array();
}

}  // namespace velmo::common
