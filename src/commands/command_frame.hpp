#pragma once
// How a command's call reaches its answer on a worker: the row reads the keys and runs the
// operation, and the channel is answered exactly once, also when the operation throws.
#include <string>
#include <string_view>

#include "commands/answers.hpp"
#include "commands/command_row.hpp"
#include "shell/invocation.hpp"

namespace velmo::commands {

// Runs the command's row on the arguments and answers the channel exactly once.
void run_task(const Command& command, shell::InvokeArgs args, shell::AnswerChannel& channel);

}  // namespace velmo::commands
