#pragma once
// Reading a JSON text from outside (the page's messages, velmo-invoke's lines) into a value.
//
// A number written as an integer but outside the 64-bit range would otherwise become a floating
// point value and be described as one ("floating point `1.8446744073709552e19`"); it is kept
// instead with its digits as written, so a reader can refuse it as the integer it is.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmo::common {

// The value of the text, or a discarded value (is_discarded()) when it is not one JSON text.
nlohmann::json parse_json_text(std::string_view text);

// The digits (and sign) of an integer read by parse_json_text beyond the 64-bit range.
std::optional<std::string_view> big_integer_digits(const nlohmann::json& value);

}  // namespace velmo::common
