#pragma once
// The table of the commands the page calls, one row each (lib/command_row.hpp), sorted by name.
#include <span>
#include <string_view>

#include "commands/command_row.hpp"

namespace velmo::commands {

std::span<const Command> command_table();

// The row of that name, or nullptr when no command has it.
const Command* find_command(std::string_view name);

}  // namespace velmo::commands
