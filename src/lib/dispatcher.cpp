#include "lib/dispatcher.hpp"

#include <array>
#include <cstddef>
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
// under `key` is a path of a working copy (svn needs no server for it) and not a URL.
struct Reach {
  Lane lane = Lane::shared;
  std::string_view local_unless_url;
};
constexpr Reach local{Lane::local, {}};
constexpr Reach local_path{Lane::local, "path"};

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

// Ordered by name length so a name is compared only with the names of its own length.
constexpr std::array commands_by_length = std::to_array<Command>({
    {"svn_log", invoke_svn_log},
    {"svn_add", invoke_svn_add, {}, in_paths},
    {"svn_cat", invoke_svn_cat},
    {"svn_info", invoke_svn_info, local_path},
    {"svn_list", invoke_svn_list},
    {"svn_copy", invoke_svn_copy},
    {"svn_lock", invoke_svn_lock, {}, in_paths},
    {"svn_check", invoke_svn_check, local},
    {"svn_login", invoke_svn_login},
    {"svn_blame", invoke_svn_blame},
    {"svn_merge", invoke_svn_merge, {}, in_path},
    {"read_file", invoke_read_file, local},
    {"svn_status", invoke_svn_status, local_path},
    {"svn_update", invoke_svn_update, {}, in_path},
    {"svn_commit", invoke_svn_commit, {}, in_paths},
    {"svn_revert", invoke_svn_revert, {}, in_paths},
    {"svn_delete", invoke_svn_delete, {}, in_paths},
    {"svn_switch", invoke_svn_switch, {}, in_path},
    {"svn_unlock", invoke_svn_unlock, {}, in_paths},
    {"svn_export", invoke_svn_export},
    {"wp_inspect", invoke_wp_inspect, local},
    {"svn_resolve", invoke_svn_resolve, {}, in_paths},
    {"svn_cleanup", invoke_svn_cleanup, {}, in_path},
    {"svn_propset", invoke_svn_propset, {}, in_path},
    {"svn_propdel", invoke_svn_propdel, {}, in_path},
    {"svn_install", invoke_svn_install},
    {"svn_checkout", invoke_svn_checkout},
    {"svn_proplist", invoke_svn_proplist, local_path},
    {"open_in_tool", invoke_open_in_tool},
    {"wp_sync_plan", invoke_wp_sync_plan, local},
    {"svn_set_depth", invoke_svn_set_depth, {}, in_path},
    {"svn_auth_list", invoke_svn_auth_list, local},
    {"svn_auth_show", invoke_svn_auth_show, local},
    {"svn_diff_revs", invoke_svn_diff_revs},
    {"wp_sync_apply", invoke_wp_sync_apply, {}, Changes{"trunkDir"}},
    {"svn_auth_remove", invoke_svn_auth_remove},
    {"svn_diff_change", invoke_svn_diff_change},
    {"svn_apply_patch", invoke_svn_apply_patch, {}, Changes{"wc"}},
    {"svn_create_patch", invoke_svn_create_patch},
    {"wp_drop_local_tag", invoke_wp_drop_local_tag},
    {"svn_set_credentials", invoke_svn_set_credentials},
});

constexpr std::size_t longest_name = 19;

struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// For every length, the slice of the table holding the names of that length (empty if none).
constexpr std::array<Range, longest_name + 1> ranges_by_length = [] {
  std::array<Range, longest_name + 1> ranges{};
  for (std::size_t i = 0; i < commands_by_length.size(); ++i) {
    auto& range = ranges[commands_by_length[i].name.size()];
    if (range.begin == range.end) range.begin = i;
    range.end = i + 1;
  }
  return ranges;
}();

static_assert(commands_by_length.size() == 41);
static_assert([] {
  for (std::size_t i = 1; i < commands_by_length.size(); ++i) {
    if (commands_by_length[i - 1].name.size() > commands_by_length[i].name.size()) return false;
  }
  return commands_by_length.back().name.size() == longest_name;
}());

const Command* find_command(std::string_view name) {
  if (name.size() > longest_name) return nullptr;
  const Range range = ranges_by_length[name.size()];
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (commands_by_length[i].name == name) return &commands_by_length[i];
  }
  return nullptr;
}

}  // namespace

bool is_command_name(std::string_view name) { return find_command(name) != nullptr; }

namespace {

const nlohmann::json* member(const InvokeArgs& args, std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&args);
  if (!value || !value->is_object()) return nullptr;
  const auto found = value->find(key);
  return found == value->end() ? nullptr : &*found;
}

// Read on the main thread: one key looked up, nothing converted.
Lane lane_of(const Command& command, const InvokeArgs& args) {
  const Reach& reach = command.reach;
  if (reach.lane == Lane::shared || reach.local_unless_url.empty()) return reach.lane;
  const auto* target = member(args, reach.local_unless_url);
  if (target && target->is_string() && svn::is_url(target->get_ref<const std::string&>())) return Lane::shared;
  return Lane::local;
}

// Read on the worker, as it looks at the file system. A bad argument names nothing here; the task
// refuses it.
std::vector<std::string> changed_working_copies(const Command& command, const InvokeArgs& args) {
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

bool invoke_handler(Invocation invocation, TaskPool& pool) {
  const Command* command = find_command(invocation.name);
  if (!command) return false;
  auto channel = std::move(invocation.channel);
  if (const auto* plain = std::get_if<PlainTask>(&command->task)) {
    // These commands read nothing: their arguments are released here, unread.
    pool.post([name = command->name, task = *plain, channel = std::move(channel)] { run_task(name, task, *channel); },
              command->reach.lane);
  } else {
    const Lane lane = lane_of(*command, invocation.args);
    // Commands that change a working copy take their turn on it: a second one waits for the first.
    pool.post(
        [command, locks = pool.key_locks(), args = std::move(invocation.args), channel = std::move(channel)]() mutable {
          const auto turn = locks->hold(changed_working_copies(*command, args));
          run_task(command->name, std::get<ArgsTask>(command->task), std::move(args), *channel);
        },
        lane);
  }
  return true;
}

}  // namespace velmo
