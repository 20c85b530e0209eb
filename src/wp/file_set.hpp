#pragma once
// Which files a plugin folder holds and which of them ship.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::wp {

// Every file below the root as '/'-separated relative paths, sorted bytewise. Folders (links
// followed) are walked, never listed; anything named ".svn" is skipped; a folder that is already
// on the way down from the root (a link back up the tree) is not entered again.
std::expected<std::vector<std::string>, std::string> walk_files(const std::string& root);

// True when a component of the path is one of the names that never ship.
bool is_always_excluded(std::string_view relative_path);

// The rules of a ".distignore" text, in line order, duplicates kept.
std::vector<std::string> distignore_rules(std::string_view text);

// '*' stands for any run of characters ('/' included); everything else stands for itself.
bool glob_match(std::string_view pattern, std::string_view text);

// True when some rule removes the path: equal to it, a folder prefix of it, or a glob of one of
// its components.
bool distignore_matches(const std::vector<std::string>& rules, std::string_view relative_path);

// Keeps, in order, the paths that are neither always excluded nor matched by a rule.
void retain_shippable(std::vector<std::string>& files, const std::vector<std::string>& rules);

// The files of the plugin folder that ship, given the ".distignore" text when there is one.
std::expected<std::vector<std::string>, std::string> shippable_files(const std::string& plugin_dir,
                                                                     const std::optional<std::string>& distignore);

}  // namespace velmo::wp
