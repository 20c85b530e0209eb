/*
 * Turns the JSON under the plan key into a wp::SyncPlan, giving a missing key and a plan the
 * reader refuses their own rejection texts.
 */
#include "commands/sync_plan_arg.hpp"

#include "common/json_describe.hpp"
#include "wp/plan_json.hpp"

namespace velmo::commands {

ArgResult<wp::SyncPlan> sync_plan_from_invoke(std::string_view command, std::string_view key, shell::InvokeArgs& args) {
  nlohmann::json* found = find_arg(key, args);
  if (!found) return std::unexpected(common::missing_arg_text(command, key));
  auto plan = wp::sync_plan_from_json(*found);
  if (!plan) return std::unexpected(common::invalid_args_text(command, key, plan.error()));
  return std::move(*plan);
}

}  // namespace velmo::commands
