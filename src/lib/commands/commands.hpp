#pragma once
// The tasks of the 41 commands, one per command, named invoke_ + the command's name. Each reads
// its keys in its row's order, calls its operation on the calling (worker) thread and gives the
// answer; the first bad key gives the rejection and nothing runs.
#include "lib/answers.hpp"
#include "platform/shell/invocation.hpp"

namespace velmo::commands {

// svn client and credentials
Answer invoke_svn_check();
Answer invoke_svn_install();
Answer invoke_svn_set_credentials(shell::InvokeArgs& args);
Answer invoke_svn_auth_list();
Answer invoke_svn_auth_show(shell::InvokeArgs& args);
Answer invoke_svn_auth_remove(shell::InvokeArgs& args);
Answer invoke_svn_login(shell::InvokeArgs& args);

// working-copy changes and local files
Answer invoke_svn_commit(shell::InvokeArgs& args);
Answer invoke_svn_delete(shell::InvokeArgs& args);
Answer invoke_svn_add(shell::InvokeArgs& args);
Answer invoke_svn_revert(shell::InvokeArgs& args);
Answer invoke_svn_resolve(shell::InvokeArgs& args);
Answer invoke_svn_lock(shell::InvokeArgs& args);
Answer invoke_svn_unlock(shell::InvokeArgs& args);
Answer invoke_svn_update(shell::InvokeArgs& args);
Answer invoke_svn_cleanup(shell::InvokeArgs& args);
Answer invoke_read_file(shell::InvokeArgs& args);
Answer invoke_open_in_tool(shell::InvokeArgs& args);

// tree and repository operations
Answer invoke_svn_checkout(shell::InvokeArgs& args);
Answer invoke_svn_export(shell::InvokeArgs& args);
Answer invoke_svn_switch(shell::InvokeArgs& args);
Answer invoke_svn_merge(shell::InvokeArgs& args);
Answer invoke_svn_set_depth(shell::InvokeArgs& args);
Answer invoke_svn_copy(shell::InvokeArgs& args);
Answer invoke_svn_propset(shell::InvokeArgs& args);
Answer invoke_svn_propdel(shell::InvokeArgs& args);
Answer invoke_svn_apply_patch(shell::InvokeArgs& args);
Answer invoke_svn_create_patch(shell::InvokeArgs& args);

// queries
Answer invoke_svn_status(shell::InvokeArgs& args);
Answer invoke_svn_info(shell::InvokeArgs& args);
Answer invoke_svn_list(shell::InvokeArgs& args);
Answer invoke_svn_log(shell::InvokeArgs& args);
Answer invoke_svn_cat(shell::InvokeArgs& args);
Answer invoke_svn_blame(shell::InvokeArgs& args);
Answer invoke_svn_proplist(shell::InvokeArgs& args);
Answer invoke_svn_diff_revs(shell::InvokeArgs& args);
Answer invoke_svn_diff_change(shell::InvokeArgs& args);

// plugin workflow
Answer invoke_wp_inspect(shell::InvokeArgs& args);
Answer invoke_wp_sync_plan(shell::InvokeArgs& args);
Answer invoke_wp_sync_apply(shell::InvokeArgs& args);
Answer invoke_wp_drop_local_tag(shell::InvokeArgs& args);

}  // namespace velmo::commands
