// Commands that change a working copy, and the two on local files.
#include "lib/arg_readers.hpp"
#include "lib/commands/commands.hpp"
#include "lib/local_files.hpp"
#include "svn/changes.hpp"

namespace velmo::commands {

// Every key is read before in.ok() is checked once, so the svn operation runs only when all
// arguments were read; depth may be absent.
Answer invoke_svn_commit(shell::InvokeArgs& args) {
  ArgReader in("svn_commit", args);
  auto paths = in.text_list("paths");
  auto message = in.text("message");
  auto depth = in.optional_text("depth");
  // The reader's error becomes the unexpected answer, rejecting the call before svn is touched.
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_commit(std::move(paths), std::move(message), std::move(depth)));
}

Answer invoke_svn_delete(shell::InvokeArgs& args) {
  ArgReader in("svn_delete", args);
  auto paths = in.text_list("paths");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_delete(std::move(paths)));
}

Answer invoke_svn_add(shell::InvokeArgs& args) {
  ArgReader in("svn_add", args);
  auto paths = in.text_list("paths");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_add(std::move(paths)));
}

Answer invoke_svn_revert(shell::InvokeArgs& args) {
  ArgReader in("svn_revert", args);
  auto paths = in.text_list("paths");
  // recursive stays an optional and is passed on unresolved, so svn_revert can tell absent apart
  // from false.
  auto recursive = in.optional_flag("recursive");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_revert(std::move(paths), recursive));
}

Answer invoke_svn_resolve(shell::InvokeArgs& args) {
  ArgReader in("svn_resolve", args);
  auto paths = in.text_list("paths");
  // accept is required text and is passed on unchecked here; its allowed values are up to
  // svn_resolve.
  auto accept = in.text("accept");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_resolve(std::move(paths), std::move(accept)));
}

Answer invoke_svn_lock(shell::InvokeArgs& args) {
  ArgReader in("svn_lock", args);
  auto paths = in.text_list("paths");
  auto comment = in.optional_text("comment");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_lock(std::move(paths), std::move(comment)));
}

Answer invoke_svn_unlock(shell::InvokeArgs& args) {
  ArgReader in("svn_unlock", args);
  auto paths = in.text_list("paths");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_unlock(std::move(paths)));
}

Answer invoke_svn_update(shell::InvokeArgs& args) {
  ArgReader in("svn_update", args);
  // update and cleanup take a single path, unlike the path-list commands above.
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_update(std::move(path)));
}

Answer invoke_svn_cleanup(shell::InvokeArgs& args) {
  ArgReader in("svn_cleanup", args);
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_cleanup(std::move(path)));
}

Answer invoke_read_file(shell::InvokeArgs& args) {
  ArgReader in("read_file", args);
  auto path = in.text("path");
  auto detect = in.optional_flag("detect");
  if (!in.ok()) return std::unexpected(in.error());
  // With detect true the file is answered through shown_file_body; an absent or false detect reads
  // it as plain text.
  if (detect.value_or(false)) return answer_with(read_file_shown(std::move(path)), shown_file_body);
  return answer_text(read_file(std::move(path)));
}

Answer invoke_open_in_tool(shell::InvokeArgs& args) {
  ArgReader in("open_in_tool", args);
  // cmd and path are both required; missing either returns the reader's error without launching
  // anything.
  auto cmd = in.text("cmd");
  auto path = in.text("path");
  if (!in.ok()) return std::unexpected(in.error());
  // Answered with answer_null rather than text, so the call receives no content on success.
  return answer_null(open_in_tool(std::move(cmd), std::move(path)));
}

}  // namespace velmo::commands
