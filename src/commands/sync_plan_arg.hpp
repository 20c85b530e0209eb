#pragma once
// Reading the sync plan argument of wp_sync_apply.
#include <string_view>

#include "commands/arg_readers.hpp"
#include "wp/release_records.hpp"

namespace velmo::commands {

// The plan under the key, read by the plan's own JSON reader; a missing key gets the missing-key
// rejection, a value the plan reader refuses the rejection with its text.
ArgResult<wp::SyncPlan> sync_plan_from_invoke(std::string_view command, std::string_view key, shell::InvokeArgs& args);

}  // namespace velmo::commands
