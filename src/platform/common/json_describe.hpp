#pragma once
// How the argument readers name a JSON value they did not expect, e.g. in
// "invalid type: string \"50\", expected u32".
#include <string>

#include <nlohmann/json.hpp>

namespace velmo::common {

// "null", "boolean `true`", "integer `-1`", "floating point `50.5`", "string \"50\"",
// "sequence" or "map".
std::string describe_json_value(const nlohmann::json& value);

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);
std::string invalid_value_text(const nlohmann::json& found, std::string_view expected);

}  // namespace velmo::common
