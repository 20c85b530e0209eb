/*
 * Builds the sorted array of every command row, each pairing a name with the keys it reads, the
 * operation that receives their values, its lane and the key of the working copy it changes. Small
 * adapters pick between two operations by an optional flag and return a variant, so one row serves
 * both shapes. Static checks keep the array sorted with no repeated name, which the binary search
 * in find_command relies on.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "commands/local_files.hpp"
#include "svn/auth.hpp"
#include "svn/changes.hpp"
#include "svn/file_cat.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/tree_ops.hpp"
#include "wp/workflow.hpp"

namespace velmo::commands {

namespace {

// The operations a row needs that are not the svn or plugin layer's own as they stand.

// Installing svn is not offered on this platform, so every call is refused.
svn::EmptyResult install_svn() { return std::unexpected("Plataforma no soportada para auto-instalación."); }

// The server the pair was given for; a pair without one goes with no run.
svn::EmptyResult set_credentials(std::string username, std::string password, std::optional<std::string> server) {
  return svn::svn_set_credentials(std::move(username), std::move(password), server.value_or(""));
}

// With "remote" the server is asked as well, and the answer names the revision compared against.
std::variant<svn::Result<std::vector<svn::StatusItem>>, svn::Result<svn::RemoteStatus>> status(
    std::string path, std::optional<bool> remote) {
  // A missing "remote" key reads as false, so only an explicit true asks the server; the variant
  // holds whichever of the two result types came back.
  if (remote.value_or(false)) return svn::svn_status_remote(std::move(path));
  return svn::svn_status(std::move(path));
}

// With "detect" a file is read for a diff: its kind and encoding beside the text.
using ReadText = std::variant<svn::TextResult, svn::Result<svn::ShownFile>>;

ReadText cat(std::string target, std::optional<std::string> rev, std::optional<bool> detect) {
  // Without "detect" the plain text read runs; "rev" is handed on as read, absent or not, in both
  // branches.
  if (detect.value_or(false)) return svn::svn_cat_shown(std::move(target), std::move(rev));
  return svn::svn_cat(std::move(target), std::move(rev));
}

ReadText local_file(std::string path, std::optional<bool> detect) {
  // Same choice for a local file: read_file refuses text that is not UTF-8, while read_file_shown
  // answers such a file instead of failing.
  if (detect.value_or(false)) return read_file_shown(std::move(path));
  return read_file(std::move(path));
}

// Where a call runs (see Reach).
constexpr Reach shared{};
constexpr Reach local{TaskPool::Lane::local, {}, {}};
// Local unless "path" is a URL, as lane_of in the dispatcher checks it: svn_info on a working-copy
// path stays local, on a URL it goes to the shared lane.
constexpr Reach local_path{TaskPool::Lane::local, "path", {}};
// Also shared when "remote" is true, since that status asks the server: path "C:/wc" with remote
// false runs local, with remote true shared.
constexpr Reach local_status{TaskPool::Lane::local, "path", "remote"};

// in_path names one working copy by its "path" text; in_paths names one per entry of the "paths"
// list, and the dispatcher reduces either to working-copy roots before the call waits its turn.
constexpr Changes in_path{"path"};
constexpr Changes in_paths{"paths"};

// Sorted by name (checked below), so a name is found by binary search; a new command is one row.
constexpr auto commands = std::to_array<Command>({
    {"open_in_tool", reads<open_in_tool>(Text{"cmd"}, Text{"path"})},
    {"read_file", reads<local_file>(Text{"path"}, OptionalFlag{"detect"}), local},
    {"svn_add", reads<svn::svn_add>(Texts{"paths"}), shared, in_paths},
    {"svn_apply_patch", reads<svn::svn_apply_patch>(Text{"patchFile"}, Text{"wc"}), shared, Changes{"wc"}},
    {"svn_auth_list", reads<svn::svn_auth_list>(), local},
    {"svn_auth_remove", reads<svn::svn_auth_remove>(Text{"realm"})},
    {"svn_auth_show", reads<svn::svn_auth_show>(Text{"realm"}), local},
    {"svn_blame", reads<svn::svn_blame>(Text{"target"})},
    {"svn_cat", reads<cat>(Text{"target"}, OptionalText{"rev"}, OptionalFlag{"detect"})},
    {"svn_check", reads<svn::svn_check>(), local},
    {"svn_checkout", reads<svn::svn_checkout>(Text{"url"}, Text{"dir"}, OptionalText{"username"},
                                              OptionalText{"password"}, OptionalText{"depth"})},
    {"svn_cleanup", reads<svn::svn_cleanup>(Text{"path"}), shared, in_path},
    {"svn_commit", reads<svn::svn_commit>(Texts{"paths"}, Text{"message"}, OptionalText{"depth"}), shared, in_paths},
    {"svn_copy", reads<svn::svn_copy>(Text{"src"}, Text{"dst"}, Text{"message"}, OptionalText{"rev"})},
    {"svn_create_patch", reads<svn::svn_create_patch>(Text{"target"}, Text{"outFile"})},
    {"svn_delete", reads<svn::svn_delete>(Texts{"paths"}), shared, in_paths},
    {"svn_diff_change", reads<svn::svn_diff_change>(Text{"target"}, Text{"rev"})},
    {"svn_diff_revs", reads<svn::svn_diff_revs>(Text{"target"}, Text{"from"}, Text{"to"})},
    {"svn_export", reads<svn::svn_export>(Text{"src"}, Text{"dst"})},
    {"svn_info", reads<svn::svn_info>(Text{"path"}), local_path},
    {"svn_install", reads<install_svn>()},
    {"svn_list", reads<svn::svn_list>(Text{"target"})},
    {"svn_lock", reads<svn::svn_lock>(Texts{"paths"}, OptionalText{"comment"}), shared, in_paths},
    {"svn_log", reads<svn::svn_log>(Text{"path"}, U32{"limit"})},
    {"svn_login", reads<svn::svn_login>(Text{"url"}, Text{"username"}, Text{"password"})},
    {"svn_merge", reads<svn::svn_merge>(Text{"source"}, Text{"path"}, OptionalText{"revisions"}, Flag{"preview"}),
     shared, in_path},
    {"svn_propdel", reads<svn::svn_propdel>(Text{"path"}, Text{"name"}), shared, in_path},
    {"svn_proplist", reads<svn::svn_proplist>(Text{"path"}), local_path},
    {"svn_propset", reads<svn::svn_propset>(Text{"path"}, Text{"name"}, Text{"value"}), shared, in_path},
    {"svn_resolve", reads<svn::svn_resolve>(Texts{"paths"}, Text{"accept"}), shared, in_paths},
    {"svn_revert", reads<svn::svn_revert>(Texts{"paths"}, OptionalFlag{"recursive"}), shared, in_paths},
    {"svn_set_credentials", reads<set_credentials>(Text{"username"}, Text{"password"}, OptionalText{"server"})},
    {"svn_set_depth", reads<svn::svn_set_depth>(Text{"path"}, Text{"depth"}), shared, in_path},
    {"svn_status", reads<status>(Text{"path"}, OptionalFlag{"remote"}), local_status},
    {"svn_switch", reads<svn::svn_switch>(Text{"url"}, Text{"path"}), shared, in_path},
    {"svn_unlock", reads<svn::svn_unlock>(Texts{"paths"}), shared, in_paths},
    {"svn_update", reads<svn::svn_update>(Text{"path"}), shared, in_path},
    {"wp_drop_local_tag", reads<wp::wp_drop_local_tag>(Text{"wcDir"}, Text{"tag"})},
    {"wp_inspect", reads<wp::wp_inspect>(Text{"sourceDir"}, Text{"assetsDir"}, Text{"tag"}), local},
    {"wp_sync_apply", reads<wp::wp_sync_apply>(Text{"sourceDir"}, Text{"trunkDir"}, Plan{"plan"}), shared,
     Changes{"trunkDir"}},
    {"wp_sync_plan", reads<wp::wp_sync_plan>(Text{"sourceDir"}, Text{"trunkDir"}), local},
});

// find_command's lower_bound assumes this order; a row added out of place fails to compile instead
// of becoming unreachable.
static_assert(std::ranges::is_sorted(commands, {}, &Command::name));
// In a sorted array equal names sit side by side, so this rejects a repeated name, of which only
// one could ever be found.
static_assert(std::ranges::adjacent_find(commands, {}, &Command::name) == commands.end());

}  // namespace

std::span<const Command> command_table() { return commands; }

const Command* find_command(std::string_view name) {
  // lower_bound gives the first row not below the name, so the equality check is still needed:
  // "svn_cop" lands on "svn_copy" and yields nullptr, and a name past "wp_sync_plan" lands on
  // end().
  const auto found = std::ranges::lower_bound(commands, name, {}, &Command::name);
  return found != commands.end() && found->name == name ? &*found : nullptr;
}

}  // namespace velmo::commands
