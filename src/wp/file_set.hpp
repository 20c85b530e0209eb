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

// An entry of a plugin folder that can never ship: a link whose target lies outside the folder,
// a link that leads nowhere (dangling, a loop), something that is neither a regular file nor
// a folder (a socket, a named pipe, a device), or a name svn refuses in a path (not UTF-8, or
// holding a control character: below U+0020, or U+007F).
struct UnshippableEntry {
  enum class Kind { outside_link, broken_link, socket, fifo, device, other, name_not_utf8, name_with_control };
  std::string path;  // relative to the plugin folder
  Kind kind = Kind::other;
  // outside_link: the resolved target; broken_link: the system's reason; a refused name: the
  // path with each byte that is not UTF-8 and each control character written as \xNN.
  std::string detail;
  bool operator==(const UnshippableEntry&) const = default;
};

struct PluginFiles {
  std::vector<std::string> files;             // regular files (links inside the folder followed), sorted
  std::vector<UnshippableEntry> unshippable;  // sorted by path
  std::vector<std::string> ignored;           // shippable_files: the files the rules removed, sorted
  bool operator==(const PluginFiles&) const = default;
};

// walk_files for a plugin folder: links are followed only while they stay inside the folder; a
// link that leaves it is not entered and not listed, and it and every entry that is no regular
// file or folder go into `unshippable` instead.
std::expected<PluginFiles, std::string> walk_plugin_files(const std::string& root);

// True when a component of the path is one of the names that never ship.
bool is_always_excluded(std::string_view relative_path);

// The rules of a ".distignore" text, in line order, duplicates kept.
std::vector<std::string> distignore_rules(std::string_view text);

// True when some rule removes the path: equal to it, a folder prefix of it, or a glob of one of
// its components.
bool distignore_matches(const std::vector<std::string>& rules, std::string_view relative_path);

// The files of the plugin folder that ship, given the ".distignore" text when there is one, and
// the unshippable entries that the names and rules do not remove (each one must stop a release).
std::expected<PluginFiles, std::string> shippable_files(const std::string& plugin_dir,
                                                        const std::optional<std::string>& distignore);

}  // namespace velmo::wp
