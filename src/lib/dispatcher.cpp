#include "lib/dispatcher.hpp"

#include <array>
#include <cstddef>
#include <variant>

#include "lib/command_frame.hpp"
#include "lib/commands/commands.hpp"

namespace velmo {

namespace {

using namespace velmo::commands;

struct Command {
  std::string_view name;
  std::variant<ArgsTask, PlainTask> task;
};

// Ordered by name length so a name is compared only with the names of its own length.
constexpr std::array commands_by_length = std::to_array<Command>({
    {"svn_log", invoke_svn_log},
    {"svn_add", invoke_svn_add},
    {"svn_cat", invoke_svn_cat},
    {"svn_info", invoke_svn_info},
    {"svn_list", invoke_svn_list},
    {"svn_copy", invoke_svn_copy},
    {"svn_lock", invoke_svn_lock},
    {"svn_check", invoke_svn_check},
    {"svn_login", invoke_svn_login},
    {"svn_blame", invoke_svn_blame},
    {"svn_merge", invoke_svn_merge},
    {"read_file", invoke_read_file},
    {"svn_status", invoke_svn_status},
    {"svn_update", invoke_svn_update},
    {"svn_commit", invoke_svn_commit},
    {"svn_revert", invoke_svn_revert},
    {"svn_delete", invoke_svn_delete},
    {"svn_switch", invoke_svn_switch},
    {"svn_unlock", invoke_svn_unlock},
    {"svn_export", invoke_svn_export},
    {"wp_inspect", invoke_wp_inspect},
    {"svn_resolve", invoke_svn_resolve},
    {"svn_cleanup", invoke_svn_cleanup},
    {"svn_propset", invoke_svn_propset},
    {"svn_propdel", invoke_svn_propdel},
    {"svn_install", invoke_svn_install},
    {"svn_checkout", invoke_svn_checkout},
    {"svn_proplist", invoke_svn_proplist},
    {"open_in_tool", invoke_open_in_tool},
    {"wp_sync_plan", invoke_wp_sync_plan},
    {"svn_set_depth", invoke_svn_set_depth},
    {"svn_auth_list", invoke_svn_auth_list},
    {"svn_auth_show", invoke_svn_auth_show},
    {"svn_diff_revs", invoke_svn_diff_revs},
    {"wp_sync_apply", invoke_wp_sync_apply},
    {"svn_auth_remove", invoke_svn_auth_remove},
    {"svn_diff_change", invoke_svn_diff_change},
    {"svn_apply_patch", invoke_svn_apply_patch},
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

bool invoke_handler(Invocation invocation, TaskPool& pool) {
  const Command* command = find_command(invocation.name);
  if (!command) return false;
  auto channel = std::move(invocation.channel);
  if (const auto* plain = std::get_if<PlainTask>(&command->task)) {
    // These commands read nothing: their arguments are released here, unread.
    pool.post([name = command->name, task = *plain, channel = std::move(channel)] {
      run_task(name, task, *channel);
    });
  } else {
    pool.post([name = command->name, task = std::get<ArgsTask>(command->task), args = std::move(invocation.args),
               channel = std::move(channel)]() mutable { run_task(name, task, std::move(args), *channel); });
  }
  return true;
}

}  // namespace velmo
