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
Answer invoke_svn_set_credentials(InvokeArgs& args);
Answer invoke_svn_auth_list();
Answer invoke_svn_auth_show(InvokeArgs& args);
Answer invoke_svn_auth_remove(InvokeArgs& args);

// working-copy changes and local files
Answer invoke_svn_commit(InvokeArgs& args);
Answer invoke_svn_delete(InvokeArgs& args);
Answer invoke_svn_add(InvokeArgs& args);
Answer invoke_svn_revert(InvokeArgs& args);
Answer invoke_svn_resolve(InvokeArgs& args);
Answer invoke_svn_lock(InvokeArgs& args);
Answer invoke_svn_unlock(InvokeArgs& args);
Answer invoke_svn_update(InvokeArgs& args);
Answer invoke_svn_cleanup(InvokeArgs& args);
Answer invoke_read_file(InvokeArgs& args);
Answer invoke_open_in_tool(InvokeArgs& args);

// tree and repository operations
Answer invoke_svn_checkout(InvokeArgs& args);
Answer invoke_svn_export(InvokeArgs& args);
Answer invoke_svn_switch(InvokeArgs& args);
Answer invoke_svn_merge(InvokeArgs& args);
Answer invoke_svn_set_depth(InvokeArgs& args);
Answer invoke_svn_copy(InvokeArgs& args);
Answer invoke_svn_propset(InvokeArgs& args);
Answer invoke_svn_propdel(InvokeArgs& args);
Answer invoke_svn_apply_patch(InvokeArgs& args);
Answer invoke_svn_create_patch(InvokeArgs& args);

// queries
Answer invoke_svn_status(InvokeArgs& args);
Answer invoke_svn_info(InvokeArgs& args);
Answer invoke_svn_list(InvokeArgs& args);
Answer invoke_svn_log(InvokeArgs& args);
Answer invoke_svn_cat(InvokeArgs& args);
Answer invoke_svn_blame(InvokeArgs& args);
Answer invoke_svn_proplist(InvokeArgs& args);
Answer invoke_svn_diff_revs(InvokeArgs& args);
Answer invoke_svn_diff_change(InvokeArgs& args);
Answer invoke_svn_login(InvokeArgs& args);

// plugin workflow
Answer invoke_wp_inspect(InvokeArgs& args);
Answer invoke_wp_sync_plan(InvokeArgs& args);
Answer invoke_wp_sync_apply(InvokeArgs& args);
Answer invoke_wp_drop_local_tag(InvokeArgs& args);

}  // namespace velmo::commands
