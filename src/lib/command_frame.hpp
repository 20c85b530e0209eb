#pragma once
// What every command task shares: its signature, and how its answer reaches the call.
#include <string>
#include <string_view>

#include "lib/answers.hpp"
#include "platform/shell/invocation.hpp"

namespace velmo {

// A command's task reads its keys from the arguments, calls its operation and gives the answer.
using ArgsTask = Answer (*)(shell::InvokeArgs& args);
// The three commands without arguments never see them.
using PlainTask = Answer (*)();

// Runs a task and answers the channel exactly once, also when the task throws.
void run_task(std::string_view command, ArgsTask task, shell::InvokeArgs args, shell::AnswerChannel& channel);
void run_task(std::string_view command, PlainTask task, shell::AnswerChannel& channel);

}  // namespace velmo
