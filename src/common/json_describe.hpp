#pragma once
// How the argument readers (the commands' and the shell services') name a JSON value they did not
// expect, e.g. in "invalid type: string \"50\", expected u32", and the rejection texts they answer.
#include <string>

#include <nlohmann/json.hpp>

namespace velmo::common {

// "null", "boolean `true`", "integer `-1`", "floating point `50.5`", "string \"50\"",
// "sequence" or "map".
std::string describe_json_value(const nlohmann::json& value);

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);
std::string invalid_value_text(const nlohmann::json& found, std::string_view expected);

// The rejection of one argument: "invalid args `KEY` for command `COMMAND`: DETAIL".
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);
// The rejection of a required argument that is missing:
// "invalid args `KEY` for command `COMMAND`: command COMMAND missing required key KEY".
std::string missing_arg_text(std::string_view command, std::string_view key);

}  // namespace velmo::common
