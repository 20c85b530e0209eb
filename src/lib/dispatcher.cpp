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
    // The rows join as the operations behind them become available.
    {"svn_install", invoke_svn_install},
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

static_assert([] {
  for (std::size_t i = 1; i < commands_by_length.size(); ++i) {
    if (commands_by_length[i - 1].name.size() > commands_by_length[i].name.size()) return false;
  }
  return commands_by_length.back().name.size() <= longest_name;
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
