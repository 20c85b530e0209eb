#include "commands/dispatcher.hpp"

#include <memory>
#include <string>
#include <vector>

#include "commands/command_frame.hpp"
#include "commands/command_table.hpp"
#include "commands/working_copy_roots.hpp"
#include "svn/arguments.hpp"

namespace velmo::commands {

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const Command& command : command_table()) names.push_back(command.name);
  return names;
}

namespace {

using Lane = TaskPool::Lane;

const nlohmann::json* member(const shell::InvokeArgs& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find(key);
  return found == args.end() ? nullptr : &*found;
}

// Read on the main thread: one key looked up, nothing converted.
Lane lane_of(const Command& command, const shell::InvokeArgs& args) {
  const Reach& reach = command.reach;
  if (reach.lane == Lane::shared || reach.local_unless_url.empty()) return reach.lane;
  const auto* target = member(args, reach.local_unless_url);
  if (target && target->is_string() && svn::is_url(target->get_ref<const std::string&>())) return Lane::shared;
  if (!reach.asks_server.empty()) {
    const auto* flag = member(args, reach.asks_server);
    if (flag && flag->is_boolean() && flag->get<bool>()) return Lane::shared;
  }
  return Lane::local;
}

// Read on a worker, as it looks at the file system. A bad argument names nothing here; the task
// refuses it.
std::vector<std::string> changed_working_copies(const Command& command, const shell::InvokeArgs& args) {
  if (command.changes.key.empty()) return {};
  const auto* value = member(args, command.changes.key);
  std::vector<std::string> paths;
  if (value && value->is_string()) paths.push_back(value->get<std::string>());
  if (value && value->is_array()) {
    for (const auto& path : *value) {
      if (path.is_string()) paths.push_back(path.get<std::string>());
    }
  }
  try {
    return working_copy_roots(paths);
  } catch (...) {
    return {};  // a path the system cannot even spell (not UTF-8 on Windows): the operation answers it
  }
}

}  // namespace

bool invoke_handler(shell::Invocation invocation, TaskPool& pool) {
  const Command* command = find_command(invocation.name);
  if (!command) return false;
  const Lane lane = lane_of(*command, invocation.args);
  auto channel = std::move(invocation.channel);
  if (command->reads_nothing()) {
    // These commands read nothing: their arguments are released here, unread.
    pool.post([command, channel = std::move(channel)] { run_task(*command, nullptr, *channel); }, lane);
    return true;
  }
  if (command->changes.key.empty()) {
    pool.post([command, args = std::move(invocation.args),
               channel = std::move(channel)]() mutable { run_task(*command, std::move(args), *channel); },
              lane);
    return true;
  }
  // Commands that change a working copy take their turns on it in the order they came; one that
  // waits holds no worker. The search for the working copies reads the arguments first, on a
  // worker, before the task takes them.
  struct Call {
    shell::InvokeArgs args;
    std::shared_ptr<shell::AnswerChannel> channel;
  };
  auto call = std::make_shared<Call>(Call{std::move(invocation.args), std::move(channel)});
  pool.post_in_turn([command, call] { return changed_working_copies(*command, call->args); },
                    [command, call]() mutable { run_task(*command, std::move(call->args), *call->channel); }, lane);
  return true;
}

}  // namespace velmo::commands
