/*
 * Runs svn's working-copy commands on lists of local paths. Each public function builds and checks
 * its options, then hands them to one helper. That helper refuses an empty path list, marks every
 * path as a literal target, and runs svn with the paths as targets. Commit and resolve check their
 * choice first and return an error without running svn.
 */
#include "svn/changes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/text.hpp"
#include "svn/arguments.hpp"
#include "svn/operands.hpp"
#include "svn/runner.hpp"

namespace velmo::svn {
namespace {

// The paths go after "--" as literal targets, so a path like "-weird" stays a path and one like
// "logo@2x.png" is not read as a peg revision; a long selection travels in a targets file.
TextResult run_on_targets(std::string subcommand, Args options, std::vector<std::string> paths) {
  // An empty selection stops here, before svn runs, and the helper's error is passed on.
  if (auto refused = detail::refuse_empty_targets(paths); !refused) return std::unexpected(refused.error());
  for (auto& path : paths) path = literal_target(std::move(path));
  return run_svn_text(
      {.subcommand = std::move(subcommand), .options = std::move(options), .targets = std::move(paths)});
}

}  // namespace

// A depth is added only when it is given and not empty. An unsupported word returns the depth
// error and svn never runs.
TextResult svn_commit(std::vector<std::string> paths, std::string message, std::optional<std::string> depth) {
  Args options = {detail::message_option(std::move(message)), "--force-log", "--non-interactive"};
  if (depth && !depth->empty()) {
    if (!detail::is_supported_depth(*depth)) return std::unexpected(detail::unsupported_depth(*depth));
    options.emplace_back("--depth");
    options.push_back(std::move(*depth));
  }
  return run_on_targets("commit", std::move(options), std::move(paths));
}

TextResult svn_delete(std::vector<std::string> paths) {
  return run_on_targets("delete", {"--force", "--non-interactive"}, std::move(paths));
}

TextResult svn_add(std::vector<std::string> paths) { return run_on_targets("add", {}, std::move(paths)); }

TextResult svn_revert(std::vector<std::string> paths, std::optional<bool> recursive) {
  Args options;
  // An absent value counts as false, so revert runs with svn's default depth and --depth=infinity
  // is added only on request.
  if (recursive.value_or(false)) options.emplace_back("--depth=infinity");
  return run_on_targets("revert", std::move(options), std::move(paths));
}

TextResult svn_resolve(std::vector<std::string> paths, std::string accept) {
  // Only these six --accept values pass; for example, "theirs" is refused before svn runs.
  static constexpr std::array<std::string_view, 6> choices = {"base",        "working",       "mine-full",
                                                              "theirs-full", "mine-conflict", "theirs-conflict"};
  if (std::ranges::find(choices, std::string_view(accept)) == choices.end())
    return std::unexpected(common::format_template("Opción de resolución no válida: {}", {accept}));
  return run_on_targets("resolve", {"--accept", std::move(accept)}, std::move(paths));
}

TextResult svn_lock(std::vector<std::string> paths, std::optional<std::string> comment) {
  Args options = {"--non-interactive"};
  // An empty or absent comment adds neither the message option nor --force-log.
  if (comment && !comment->empty()) {
    options.push_back(detail::message_option(std::move(*comment)));
    options.emplace_back("--force-log");
  }
  return run_on_targets("lock", std::move(options), std::move(paths));
}

TextResult svn_unlock(std::vector<std::string> paths) {
  return run_on_targets("unlock", {"--non-interactive"}, std::move(paths));
}

// The single path goes through the same helper as a one-element list, so it is marked literal as
// well.
TextResult svn_update(std::string path) { return run_on_targets("update", {"--non-interactive"}, {std::move(path)}); }

TextResult svn_cleanup(std::string path) { return run_on_targets("cleanup", {}, {std::move(path)}); }

}  // namespace velmo::svn
