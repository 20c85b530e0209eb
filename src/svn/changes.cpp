#include "svn/changes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/common/text.hpp"
#include "svn/operands.hpp"
#include "svn/runner.hpp"

namespace velmo::svn {
namespace {

using Args = std::vector<std::string>;

// Options first, then "--" and the targets, so a path like "-weird" stays a path and one like
// "logo@2x.png" is not read as a peg revision.
TextResult run_on_targets(Args args, std::vector<std::string> paths) {
  if (auto refused = detail::refuse_empty_targets(paths); !refused) return std::unexpected(refused.error());
  auto targets_file = detail::append_targets(args, std::move(paths));
  if (!targets_file) return std::unexpected(std::move(targets_file.error()));
  return run_svn(std::move(args));
}

}  // namespace

TextResult svn_commit(std::vector<std::string> paths, std::string message, std::optional<std::string> depth) {
  Args args = {"commit", detail::message_option(std::move(message)), "--force-log", "--non-interactive"};
  if (depth && !depth->empty()) {
    if (!detail::is_supported_depth(*depth)) return std::unexpected(detail::unsupported_depth(*depth));
    args.emplace_back("--depth");
    args.push_back(std::move(*depth));
  }
  return run_on_targets(std::move(args), std::move(paths));
}

TextResult svn_delete(std::vector<std::string> paths) {
  return run_on_targets({"delete", "--force", "--non-interactive"}, std::move(paths));
}

TextResult svn_add(std::vector<std::string> paths) { return run_on_targets({"add"}, std::move(paths)); }

TextResult svn_revert(std::vector<std::string> paths, std::optional<bool> recursive) {
  Args args = {"revert"};
  if (recursive.value_or(false)) args.emplace_back("--depth=infinity");
  return run_on_targets(std::move(args), std::move(paths));
}

TextResult svn_resolve(std::vector<std::string> paths, std::string accept) {
  static constexpr std::array<std::string_view, 6> choices = {"base",        "working",       "mine-full",
                                                              "theirs-full", "mine-conflict", "theirs-conflict"};
  if (std::ranges::find(choices, std::string_view(accept)) == choices.end())
    return std::unexpected(common::format_template("Opción de resolución no válida: {}", {accept}));
  return run_on_targets({"resolve", "--accept", std::move(accept)}, std::move(paths));
}

TextResult svn_lock(std::vector<std::string> paths, std::optional<std::string> comment) {
  Args args = {"lock", "--non-interactive"};
  if (comment && !comment->empty()) {
    args.push_back(detail::message_option(std::move(*comment)));
    args.emplace_back("--force-log");
  }
  return run_on_targets(std::move(args), std::move(paths));
}

TextResult svn_unlock(std::vector<std::string> paths) {
  return run_on_targets({"unlock", "--non-interactive"}, std::move(paths));
}

TextResult svn_update(std::string path) { return run_on_targets({"update", "--non-interactive"}, {std::move(path)}); }

TextResult svn_cleanup(std::string path) { return run_on_targets({"cleanup"}, {std::move(path)}); }

}  // namespace velmo::svn
