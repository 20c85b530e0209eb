// The commands the release panel and the publish sequence use, as one object so tests can hand in
// a scripted stand-in.
import * as commands from '../../bridge/commands';
import { pickFolder } from '../../bridge/plugins';
import type { RemoteStatus, ShownFile, StatusItem } from '../../bridge/types';

export interface WpBridge {
  wp_inspect: typeof commands.wp_inspect;
  wp_sync_plan: typeof commands.wp_sync_plan;
  wp_sync_apply: typeof commands.wp_sync_apply;
  wp_drop_local_tag: typeof commands.wp_drop_local_tag;
  svn_status(path: string): Promise<StatusItem[]>;
  // The same with the server's view (svn_status with "remote").
  svn_status_remote(path: string): Promise<RemoteStatus>;
  svn_info: typeof commands.svn_info;
  svn_list: typeof commands.svn_list;
  svn_add: typeof commands.svn_add;
  svn_delete: typeof commands.svn_delete;
  svn_commit: typeof commands.svn_commit;
  svn_copy: typeof commands.svn_copy;
  svn_revert: typeof commands.svn_revert;
  svn_cleanup: typeof commands.svn_cleanup;
  svn_update: typeof commands.svn_update;
  // A file of the server as the diffs read it, at a revision.
  cat_shown(target: string, rev: string): Promise<ShownFile>;
  svn_auth_list: typeof commands.svn_auth_list;
  // The diff's read: it tells a text (and its encoding) from a binary or too large file.
  read_file(path: string): Promise<ShownFile>;
  pickFolder: typeof pickFolder;
}

export const liveBridge: WpBridge = {
  wp_inspect: commands.wp_inspect,
  wp_sync_plan: commands.wp_sync_plan,
  wp_sync_apply: commands.wp_sync_apply,
  wp_drop_local_tag: commands.wp_drop_local_tag,
  svn_status: (path) => commands.svn_status(path),
  svn_status_remote: (path) => commands.svn_status(path, true),
  svn_info: commands.svn_info,
  svn_list: commands.svn_list,
  svn_add: commands.svn_add,
  svn_delete: commands.svn_delete,
  svn_commit: commands.svn_commit,
  svn_copy: commands.svn_copy,
  svn_revert: commands.svn_revert,
  svn_cleanup: commands.svn_cleanup,
  svn_update: commands.svn_update,
  cat_shown: (target, rev) => commands.svn_cat(target, rev, true),
  svn_auth_list: commands.svn_auth_list,
  read_file: (path) => commands.read_file(path, true),
  pickFolder,
};
