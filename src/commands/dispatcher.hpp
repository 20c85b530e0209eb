#pragma once
// The command dispatcher: matches a call's name against the command table and starts its task on
// the pool. Called on the event-loop thread; it only matches the name, picks the lane (calls that
// need no server go on the local lane, looking at most at a path and a flag) and queues the task.
// Commands that change a working copy take their turns on it in the order they came, and one that
// waits holds no worker; queries are never held back.
#include <string_view>
#include <vector>

#include "commands/task_pool.hpp"
#include "shell/invocation.hpp"

namespace velmo::commands {

// True when the name is one of the commands and its task was queued; the task answers the
// call's channel exactly once. False for any other name: the invocation is released unanswered
// and the caller rejects it with "Command {} not found".
bool invoke_handler(shell::Invocation invocation, TaskPool& pool);

// The names of all the commands, sorted: read by the test that holds them to the page's list.
std::vector<std::string_view> command_names();

}  // namespace velmo::commands
