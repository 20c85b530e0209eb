/*
 * Reads the named arguments of a command invocation out of its JSON object and checks their types.
 * Each reader returns either the value or a rejection text built from the command's name and the
 * key. Required readers reject a missing key, while optional readers treat a missing key and null
 * alike as absent. Strings are moved out of the arguments rather than copied, so a read consumes
 * the value and the same key should not be read twice as text. Integers are checked against the
 * u32 range, whichever JSON number kind they arrived as.
 */
#include "commands/arg_readers.hpp"

#include <limits>

#include "common/json_describe.hpp"
#include "common/json_read.hpp"

namespace velmo::commands {

using nlohmann::json;

using common::invalid_args_text;

// The pointer points into args and is valid only while args is unchanged. A non-object argument
// value, such as an array or null, finds nothing.
json* find_arg(std::string_view key, shell::InvokeArgs& args) {
  // Only an object has members; keys compare byte for byte.
  if (!args.is_object()) return nullptr;
  auto found = args.find(key);
  if (found == args.end()) return nullptr;
  return &*found;
}

namespace {

// The value under a required key, or the rejection text.
ArgResult<json*> find_required(std::string_view command, std::string_view key, shell::InvokeArgs& args) {
  json* found = find_arg(key, args);
  if (!found) return std::unexpected(common::missing_arg_text(command, key));
  return found;
}

// Returns std::unexpected directly, so callers of any ArgResult type can return it as it is.
std::unexpected<std::string> wrong_type(std::string_view command, std::string_view key, const json& found,
                                        std::string_view expected) {
  return std::unexpected(invalid_args_text(command, key, common::invalid_type_text(found, expected)));
}

ArgResult<std::string> take_text(std::string_view command, std::string_view key, json& value) {
  if (!value.is_string()) return wrong_type(command, key, value, "a string");
  // Moves the string out of the arguments so that large texts are not copied. The JSON value stays
  // a string, but its content is unspecified afterwards.
  return std::move(value.get_ref<std::string&>());
}

ArgResult<bool> take_flag(std::string_view command, std::string_view key, const json& value) {
  if (!value.is_boolean()) return wrong_type(command, key, value, "a boolean");
  return value.get<bool>();
}

}  // namespace

ArgResult<std::string> read_text_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args) {
  auto value = find_required(command, key, args);
  if (!value) return std::unexpected(std::move(value.error()));
  return take_text(command, key, **value);
}

ArgResult<std::vector<std::string>> read_text_list_arg(std::string_view command, std::string_view key,
                                                       shell::InvokeArgs& args) {
  auto value = find_required(command, key, args);
  if (!value) return std::unexpected(std::move(value.error()));
  json& list = **value;
  // A value that is not an array is rejected as a whole before any element is read.
  if (!list.is_array()) return wrong_type(command, key, list, "a sequence");
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (auto& element : list) {
    // The first non-string element rejects the whole list, naming that element's type. Strings
    // before it have already been moved out of args.
    if (!element.is_string()) return wrong_type(command, key, element, "a string");
    texts.push_back(std::move(element.get_ref<std::string&>()));
  }
  return texts;
}

ArgResult<std::optional<std::string>> read_optional_text_arg(std::string_view command, std::string_view key,
                                                             shell::InvokeArgs& args) {
  json* value = find_arg(key, args);
  // A missing key and an explicit null both give an empty optional. Any other value that is not a
  // string is still a type error.
  if (!value || value->is_null()) return std::optional<std::string>{};
  auto text = take_text(command, key, *value);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

ArgResult<bool> read_flag_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args) {
  auto value = find_required(command, key, args);
  if (!value) return std::unexpected(std::move(value.error()));
  return take_flag(command, key, **value);
}

ArgResult<std::optional<bool>> read_optional_flag_arg(std::string_view command, std::string_view key,
                                                      shell::InvokeArgs& args) {
  json* value = find_arg(key, args);
  if (!value || value->is_null()) return std::optional<bool>{};
  auto flag = take_flag(command, key, *value);
  if (!flag) return std::unexpected(std::move(flag.error()));
  return std::optional<bool>(*flag);
}

ArgResult<uint32_t> read_u32_arg(std::string_view command, std::string_view key, shell::InvokeArgs& args) {
  auto value = find_required(command, key, args);
  if (!value) return std::unexpected(std::move(value.error()));
  const json& number = **value;
  constexpr auto max = std::numeric_limits<uint32_t>::max();
  // The JSON reader keeps integers written without fraction or exponent apart from floats, so
  // 50.0 and 5e1 arrive as floats and are a wrong type, like any non-number.
  if (number.is_number_unsigned()) {
    // For example, 4294967296 is above the maximum of 4294967295, so it is rejected as an invalid
    // value rather than as a wrong type.
    if (number.get<uint64_t>() > max) {
      return std::unexpected(invalid_args_text(command, key, common::invalid_value_text(number, "u32")));
    }
    return static_cast<uint32_t>(number.get<uint64_t>());
  }
  // A negative number such as -1 fails the sign test. Positive values held as signed are still
  // compared with max, and the check is done after the sign test so that the unsigned cast is
  // exact.
  if (number.is_number_integer()) {
    const auto signed_value = number.get<int64_t>();
    if (signed_value < 0 || static_cast<uint64_t>(signed_value) > max) {
      return std::unexpected(invalid_args_text(command, key, common::invalid_value_text(number, "u32")));
    }
    return static_cast<uint32_t>(signed_value);
  }
  // An integer beyond 64 bits is still an integer out of range, not a floating point number.
  if (common::big_integer_digits(number))
    return std::unexpected(invalid_args_text(command, key, common::invalid_value_text(number, "u32")));
  // Anything left over, such as a string, a boolean or a float like 50.0, is a wrong type, with
  // u32 named as the expected type.
  return wrong_type(command, key, number, "u32");
}

}  // namespace velmo::commands
