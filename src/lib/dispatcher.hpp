#pragma once
// The command dispatcher: matches a call's name against the 41 commands and starts its task on
// the pool. Called on the event-loop thread; it only matches the name and queues the task.
#include <string_view>

#include "platform/shell/invocation.hpp"
#include "lib/task_pool.hpp"

namespace velmo {

// True when the name is one of the 41 commands and its task was queued; the task answers the
// call's channel exactly once. False for any other name: the invocation is released unanswered
// and the caller rejects it with "Command {} not found".
bool invoke_handler(Invocation invocation, TaskPool& pool);

// Whether a name is one of the commands (byte for byte, no trimming, case-sensitive).
bool is_command_name(std::string_view name);

}  // namespace velmo
