#include "platform/common/json_read.hpp"

#include <algorithm>

namespace velmo::common {

using nlohmann::json;

namespace {

// A binary value never comes out of JSON text, so this subtype can only mean such an integer.
constexpr std::uint64_t big_integer_subtype = 0x6269;  // "bi"

bool is_written_as_integer(std::string_view lexeme) {
  if (lexeme.starts_with('-')) lexeme.remove_prefix(1);
  return !lexeme.empty() && std::all_of(lexeme.begin(), lexeme.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The reader's own tree builder, except for integers beyond 64 bits.
class Builder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;

  bool number_float(number_float_t value, const string_t& lexeme) {
    if (!is_written_as_integer(lexeme)) return json_sax_dom_parser::number_float(value, lexeme);
    binary_t digits(std::vector<std::uint8_t>(lexeme.begin(), lexeme.end()), big_integer_subtype);
    return json_sax_dom_parser::binary(digits);
  }
};

}  // namespace

json parse_json_text(std::string_view text) {
  // JSON text never holds a raw NUL (inside a string it must be escaped), and the reader would stop
  // at one and take what came before it as the whole text.
  if (text.find('\0') != std::string_view::npos) return json(json::value_t::discarded);
  json value;
  Builder builder(value, /*allow_exceptions=*/false);
  if (!json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false) ||
      builder.is_errored()) {
    return json(json::value_t::discarded);
  }
  return value;
}

std::optional<std::string_view> big_integer_digits(const json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != big_integer_subtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace velmo::common
