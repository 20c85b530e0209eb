// The read-only query commands.
#include "lib/arg_readers.hpp"
#include "lib/commands/commands.hpp"
#include "svn/file_cat.hpp"
#include "svn/queries.hpp"

namespace velmo::commands {

// Reads path, then the optional remote flag; an absent flag counts as false. The dispatcher reads
// the same two keys to pick the lane, so only a working-copy path without remote true runs on the
// local lane.
Answer invoke_svn_status(shell::InvokeArgs& args) {
  ArgReader in("svn_status", args);
  auto path = in.text("path");
  const bool remote = in.optional_flag("remote").value_or(false);
  // Checked once, after every key is read: the first bad key's rejection is the answer and no svn
  // call starts.
  if (!in.ok()) return std::unexpected(in.error());
  // With "remote" the server is asked as well, and the answer names the revision compared against.
  if (remote) return answer_with(svn::svn_status_remote(std::move(path)), remote_status_body);
  return answer_with(svn::svn_status(std::move(path)), status_items_body);
}

// Runs on the local lane for a working-copy path and on the shared lane when path is a URL, as the
// dispatcher's row chooses.
Answer invoke_svn_info(shell::InvokeArgs& args) {
  ArgReader in("svn_info", args);
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(svn::svn_info(std::move(path)), wc_info_body);
}

Answer invoke_svn_list(shell::InvokeArgs& args) {
  ArgReader in("svn_list", args);
  auto target = in.text("target");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(svn::svn_list(std::move(target)), list_entries_body);
}

// Has no reach in the dispatcher's table, so it always runs on the shared lane, as every query
// here does except status, info and proplist.
Answer invoke_svn_log(shell::InvokeArgs& args) {
  ArgReader in("svn_log", args);
  auto path = in.text("path");
  auto limit = in.u32("limit");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(svn::svn_log(std::move(path), limit), log_entries_body);
}

Answer invoke_svn_cat(shell::InvokeArgs& args) {
  ArgReader in("svn_cat", args);
  auto target = in.text("target");
  auto rev = in.optional_text("rev");
  auto detect = in.optional_flag("detect");
  if (!in.ok()) return std::unexpected(in.error());
  // An absent detect flag counts as false: {"target":"a.txt"} gives the plain text, while detect
  // true gives the shown-file body instead.
  if (detect.value_or(false))
    return answer_with(svn::svn_cat_shown(std::move(target), std::move(rev)), shown_file_body);
  return answer_text(svn::svn_cat(std::move(target), std::move(rev)));
}

Answer invoke_svn_blame(shell::InvokeArgs& args) {
  ArgReader in("svn_blame", args);
  auto target = in.text("target");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(svn::svn_blame(std::move(target)), blame_lines_body);
}

Answer invoke_svn_proplist(shell::InvokeArgs& args) {
  ArgReader in("svn_proplist", args);
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_with(svn::svn_proplist(std::move(path)), prop_entries_body);
}

Answer invoke_svn_diff_revs(shell::InvokeArgs& args) {
  ArgReader in("svn_diff_revs", args);
  auto target = in.text("target");
  auto from = in.text("from");
  auto to = in.text("to");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_diff_revs(std::move(target), std::move(from), std::move(to)));
}

Answer invoke_svn_diff_change(shell::InvokeArgs& args) {
  ArgReader in("svn_diff_change", args);
  auto target = in.text("target");
  // Unlike svn_cat, rev is read with text rather than optional_text, so a call without it is
  // rejected.
  auto rev = in.text("rev");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_diff_change(std::move(target), std::move(rev)));
}

}  // namespace velmo::commands
