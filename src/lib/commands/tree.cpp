// Commands that fetch, reshape or change trees and repository content, and patch files.
#include "lib/arg_readers.hpp"
#include "lib/commands/commands.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::commands {

// Username, password and depth are optional and passed on as read; with no Changes key in the
// table, a checkout takes no turn on any working copy and runs on the shared lane.
Answer invoke_svn_checkout(shell::InvokeArgs& args) {
  ArgReader in("svn_checkout", args);
  auto url = in.text("url");
  auto dir = in.text("dir");
  auto username = in.optional_text("username");
  auto password = in.optional_text("password");
  auto depth = in.optional_text("depth");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(
      svn::svn_checkout(std::move(url), std::move(dir), std::move(username), std::move(password), std::move(depth)));
}

// Neither src nor dst is a changed key in the dispatcher's table, so an export runs without
// waiting for other calls on either tree.
Answer invoke_svn_export(shell::InvokeArgs& args) {
  ArgReader in("svn_export", args);
  auto src = in.text("src");
  auto dst = in.text("dst");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_export(std::move(src), std::move(dst)));
}

// The dispatcher queues it in turn on the working copy under path, so it never overlaps another
// queued call on that copy.
Answer invoke_svn_switch(shell::InvokeArgs& args) {
  ArgReader in("svn_switch", args);
  auto url = in.text("url");
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_switch(std::move(url), std::move(path)));
}

// Takes its turn on the working copy under path only; source plays no part in choosing the turn.
Answer invoke_svn_merge(shell::InvokeArgs& args) {
  ArgReader in("svn_merge", args);
  auto source = in.text("source");
  auto path = in.text("path");
  auto revisions = in.optional_text("revisions");
  auto preview = in.flag("preview");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_merge(std::move(source), std::move(path), std::move(revisions), preview));
}

Answer invoke_svn_set_depth(shell::InvokeArgs& args) {
  ArgReader in("svn_set_depth", args);
  auto path = in.text("path");
  auto depth = in.text("depth");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_set_depth(std::move(path), std::move(depth)));
}

// The copy takes no turn on any working copy; message is required and rev may be absent.
Answer invoke_svn_copy(shell::InvokeArgs& args) {
  ArgReader in("svn_copy", args);
  auto src = in.text("src");
  auto dst = in.text("dst");
  auto message = in.text("message");
  auto rev = in.optional_text("rev");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_copy(std::move(src), std::move(dst), std::move(message), std::move(rev)));
}

// Propset and propdel queue on the working copy holding path, so property changes on one copy run
// in the order they came.
Answer invoke_svn_propset(shell::InvokeArgs& args) {
  ArgReader in("svn_propset", args);
  auto path = in.text("path");
  auto name = in.text("name");
  auto value = in.text("value");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_propset(std::move(path), std::move(name), std::move(value)));
}

Answer invoke_svn_propdel(shell::InvokeArgs& args) {
  ArgReader in("svn_propdel", args);
  auto path = in.text("path");
  auto name = in.text("name");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_propdel(std::move(path), std::move(name)));
}

// Queues on the working copy under wc; patchFile is not looked at when choosing the turn.
Answer invoke_svn_apply_patch(shell::InvokeArgs& args) {
  ArgReader in("svn_apply_patch", args);
  auto patch_file = in.text("patchFile");
  auto wc = in.text("wc");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_apply_patch(std::move(patch_file), std::move(wc)));
}

// With no Changes key, creating a patch does not wait behind calls that change target's working
// copy.
Answer invoke_svn_create_patch(shell::InvokeArgs& args) {
  ArgReader in("svn_create_patch", args);
  auto target = in.text("target");
  auto out_file = in.text("outFile");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_create_patch(std::move(target), std::move(out_file)));
}

}  // namespace velmo::commands
