/*
 * Turns a JSON value that an argument reader did not expect into a short description, and builds
 * the rejection messages around it. describe_json_value picks its wording from the value's type.
 * The invalid_* helpers put that description between fixed words. missing_arg_text reuses
 * invalid_args_text with a detail of its own.
 */
#include "common/json_describe.hpp"

#include <charconv>
#include <cmath>

#include "common/json_read.hpp"

namespace velmo::common {

namespace {

// Shortest text that reads back as the same double, always with a decimal point ("50.0").
std::string float_text(double value) {
  // These are handled before to_chars, whose "nan" or "inf" holds no '.', 'e' or 'E' and would
  // otherwise get ".0" appended.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char digits[64];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  std::string text(digits, end);
  // The shortest form of 50.0 is "50", which becomes "50.0"; "1e+20" already has an exponent and
  // is left as it is.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      return "string \"" + value.get_ref<const std::string&>() + "\"";
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      // Binary values and any other type land here; only the binary form that parse_json_text
      // gives an integer beyond 64 bits reads as an integer.
      if (const auto digits = big_integer_digits(value)) return "integer `" + std::string(*digits) + "`";
      return "bytes";
  }
}

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

std::string missing_arg_text(std::string_view command, std::string_view key) {
  std::string detail = "command ";
  detail.append(command).append(" missing required key ").append(key);
  // The detail repeats both names, e.g. "invalid args `path` for command `log`: command log
  // missing required key path".
  return invalid_args_text(command, key, detail);
}

}  // namespace velmo::common
