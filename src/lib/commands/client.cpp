// Commands about the svn client itself and the credentials, a login checked against a server among them.
#include "lib/arg_readers.hpp"
#include "lib/commands/commands.hpp"
#include "svn/auth.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"

namespace velmo::commands {

Answer invoke_svn_check() { return answer_text(svn::svn_check()); }

Answer invoke_svn_set_credentials(shell::InvokeArgs& args) {
  ArgReader in("svn_set_credentials", args);
  auto username = in.text("username");
  auto password = in.text("password");
  // The server the pair was given for; a pair without one goes with no run.
  auto server = in.optional_text("server");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_null(svn::svn_set_credentials(std::move(username), std::move(password), server.value_or("")));
}

Answer invoke_svn_auth_list() { return answer_with(svn::svn_auth_list(), auth_entries_body); }

Answer invoke_svn_auth_show(shell::InvokeArgs& args) {
  ArgReader in("svn_auth_show", args);
  auto realm = in.text("realm");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_auth_show(std::move(realm)));
}

Answer invoke_svn_auth_remove(shell::InvokeArgs& args) {
  ArgReader in("svn_auth_remove", args);
  auto realm = in.text("realm");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_null(svn::svn_auth_remove(std::move(realm)));
}

Answer invoke_svn_login(shell::InvokeArgs& args) {
  ArgReader in("svn_login", args);
  auto url = in.text("url");
  auto username = in.text("username");
  auto password = in.text("password");
  if (!in.ok()) return std::unexpected(in.error());
  return answer_text(svn::svn_login(std::move(url), std::move(username), std::move(password)));
}

}  // namespace velmo::commands
