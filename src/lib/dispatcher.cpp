#include "lib/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include <variant>

#include "lib/command_frame.hpp"
#include "lib/commands/commands.hpp"
#include "lib/working_copy_roots.hpp"
#include "svn/arguments.hpp"

namespace velmo {

namespace {

using namespace velmo::commands;

using Lane = TaskPool::Lane;

// Where a call runs: on the shared lane, on the local lane, or on the local lane when the text
// under `key` is a path of a working copy (svn needs no server for it) and not a URL, and the flag
// under `asks_server` (when named) is not true.
struct Reach {
  Lane lane = Lane::shared;
  std::string_view local_unless_url;
  std::string_view asks_server;
};
constexpr Reach local{Lane::local, {}};
constexpr Reach local_path{Lane::local, "path"};
constexpr Reach local_status{Lane::local, "path", "remote"};

// The key whose path (or, for "paths", list of paths) names what a call changes in a working copy.
struct Changes {
  std::string_view key;
};
constexpr Changes in_path{"path"};
constexpr Changes in_paths{"paths"};

struct Command {
  std::string_view name;
  std::variant<ArgsTask, PlainTask> task;
  Reach reach = {};
  Changes changes = {};
};

// Sorted by name (checked below), so a name is found by binary search; a new command is one row.
constexpr std::array commands = std::to_array<Command>({
    {"open_in_tool", invoke_open_in_tool},
    {"read_file", invoke_read_file, local},
    {"svn_add", invoke_svn_add, {}, in_paths},
    {"svn_apply_patch", invoke_svn_apply_patch, {}, Changes{"wc"}},
    {"svn_auth_list", invoke_svn_auth_list, local},
    {"svn_auth_remove", invoke_svn_auth_remove},
    {"svn_auth_show", invoke_svn_auth_show, local},
    {"svn_blame", invoke_svn_blame},
    {"svn_cat", invoke_svn_cat},
    {"svn_check", invoke_svn_check, local},
    {"svn_checkout", invoke_svn_checkout},
    {"svn_cleanup", invoke_svn_cleanup, {}, in_path},
    {"svn_commit", invoke_svn_commit, {}, in_paths},
    {"svn_copy", invoke_svn_copy},
    {"svn_create_patch", invoke_svn_create_patch},
    {"svn_delete", invoke_svn_delete, {}, in_paths},
    {"svn_diff_change", invoke_svn_diff_change},
    {"svn_diff_revs", invoke_svn_diff_revs},
    {"svn_export", invoke_svn_export},
    {"svn_info", invoke_svn_info, local_path},
    {"svn_install", invoke_svn_install},
    {"svn_list", invoke_svn_list},
    {"svn_lock", invoke_svn_lock, {}, in_paths},
    {"svn_log", invoke_svn_log},
    {"svn_login", invoke_svn_login},
    {"svn_merge", invoke_svn_merge, {}, in_path},
    {"svn_propdel", invoke_svn_propdel, {}, in_path},
    {"svn_proplist", invoke_svn_proplist, local_path},
    {"svn_propset", invoke_svn_propset, {}, in_path},
    {"svn_resolve", invoke_svn_resolve, {}, in_paths},
    {"svn_revert", invoke_svn_revert, {}, in_paths},
    {"svn_set_credentials", invoke_svn_set_credentials},
    {"svn_set_depth", invoke_svn_set_depth, {}, in_path},
    {"svn_status", invoke_svn_status, local_status},
    {"svn_switch", invoke_svn_switch, {}, in_path},
    {"svn_unlock", invoke_svn_unlock, {}, in_paths},
    {"svn_update", invoke_svn_update, {}, in_path},
    {"wp_drop_local_tag", invoke_wp_drop_local_tag},
    {"wp_inspect", invoke_wp_inspect, local},
    {"wp_sync_apply", invoke_wp_sync_apply, {}, Changes{"trunkDir"}},
    {"wp_sync_plan", invoke_wp_sync_plan, local},
});

static_assert(std::ranges::is_sorted(commands, {}, &Command::name));
static_assert(std::ranges::adjacent_find(commands, {}, &Command::name) == commands.end());

// The table by a name of its own: inside velmo, `commands` also names the commands' namespace.
const auto& velmo_commands() { return commands; }

const Command* find_command(std::string_view name) {
  const auto found = std::ranges::lower_bound(commands, name, {}, &Command::name);
  return found != commands.end() && found->name == name ? &*found : nullptr;
}

}  // namespace

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const Command& command : velmo_commands()) names.push_back(command.name);
  return names;
}

namespace {

const nlohmann::json* member(const shell::InvokeArgs& args, std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&args);
  if (!value || !value->is_object()) return nullptr;
  const auto found = value->find(key);
  return found == value->end() ? nullptr : &*found;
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
  auto channel = std::move(invocation.channel);
  if (const auto* plain = std::get_if<PlainTask>(&command->task)) {
    // These commands read nothing: their arguments are released here, unread.
    pool.post([name = command->name, task = *plain, channel = std::move(channel)] { run_task(name, task, *channel); },
              command->reach.lane);
  } else {
    const Lane lane = lane_of(*command, invocation.args);
    if (command->changes.key.empty()) {
      pool.post(
          [command, args = std::move(invocation.args), channel = std::move(channel)]() mutable {
            run_task(command->name, std::get<ArgsTask>(command->task), std::move(args), *channel);
          },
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
                      [command, call]() mutable {
                        run_task(command->name, std::get<ArgsTask>(command->task), std::move(call->args),
                                 *call->channel);
                      },
                      lane);
  }
  return true;
}

}  // namespace velmo
