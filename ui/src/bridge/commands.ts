// One thin wrapper per back-end command: the name and the argument keys are fixed here, nothing is
// caught or translated. An optional value that is not given leaves its key out (never null).
import { invoke } from './invoke';
import type {
  AuthEntry,
  BlameLine,
  Depth,
  ListEntry,
  LogEntry,
  PluginInspection,
  PropEntry,
  RemoteStatus,
  ResolveChoice,
  ShownFile,
  StatusItem,
  SyncPlan,
  WcInfo,
} from './types';

function withOptional(args: Record<string, unknown>, optional: Record<string, unknown>): Record<string, unknown> {
  for (const [key, value] of Object.entries(optional)) {
    if (value !== undefined && value !== null) args[key] = value;
  }
  return args;
}

export const svn_check = () => invoke<string>('svn_check', {});
export const svn_install = () => invoke<unknown>('svn_install', {});
// With "remote" svn asks the server too: the answer names what its newest revision holds.
export function svn_status(path: string): Promise<StatusItem[]>;
export function svn_status(path: string, remote: true): Promise<RemoteStatus>;
export function svn_status(path: string, remote?: true): Promise<StatusItem[] | RemoteStatus> {
  return invoke('svn_status', withOptional({ path }, { remote }));
}
export const svn_info = (path: string) => invoke<WcInfo>('svn_info', { path });
export const svn_log = (path: string, limit = 50) => invoke<LogEntry[]>('svn_log', { path, limit });
export const svn_update = (path: string) => invoke<string>('svn_update', { path });
// `depth` holds for every path of the commit; left out, svn commits each folder with all it holds.
export const svn_commit = (paths: string[], message: string, depth?: Depth) =>
  invoke<string>('svn_commit', withOptional({ paths, message }, { depth }));
export const svn_revert = (paths: string[], recursive = false) =>
  invoke<string>('svn_revert', { paths, recursive });
export const svn_add = (paths: string[]) => invoke<string>('svn_add', { paths });
export const svn_checkout = (url: string, dir: string, username?: string, password?: string, depth?: Depth) =>
  invoke<string>('svn_checkout', withOptional({ url, dir }, { username, password, depth }));
export const svn_set_depth = (path: string, depth: Depth) => invoke<string>('svn_set_depth', { path, depth });
export const svn_delete = (paths: string[]) => invoke<string>('svn_delete', { paths });
export const svn_login = (url: string, username: string, password: string) =>
  invoke<string>('svn_login', { url, username, password });
export const svn_auth_list = () => invoke<AuthEntry[]>('svn_auth_list', {});
export const svn_auth_show = (realm: string) => invoke<string>('svn_auth_show', { realm });
export const svn_auth_remove = (realm: string) => invoke<null>('svn_auth_remove', { realm });
// `server` is the "scheme://host:port" (urlServer) the pair is for: the back end hands the pair only
// to runs on that server, and a pair with an empty server to none.
export const svn_set_credentials = (username: string, password: string, server: string) =>
  invoke<null>('svn_set_credentials', { username, password, server });
export const svn_resolve = (paths: string[], accept: ResolveChoice) =>
  invoke<string>('svn_resolve', { paths, accept });
export const svn_cleanup = (path: string) => invoke<string>('svn_cleanup', { path });
export const svn_list = (target: string) => invoke<ListEntry[]>('svn_list', { target });
export function svn_cat(target: string, rev?: string): Promise<string>;
export function svn_cat(target: string, rev: string | undefined, detect: true): Promise<ShownFile>;
export function svn_cat(target: string, rev?: string, detect?: true): Promise<string | ShownFile> {
  return invoke('svn_cat', withOptional({ target }, { rev, detect }));
}
export const svn_blame = (target: string) => invoke<BlameLine[]>('svn_blame', { target });
export const svn_diff_change = (target: string, rev: string) => invoke<string>('svn_diff_change', { target, rev });
// `rev`: the revision the source is copied from; the newest when left out.
export const svn_copy = (src: string, dst: string, message: string, rev?: string) =>
  invoke<string>('svn_copy', withOptional({ src, dst, message }, { rev }));
export const svn_switch = (url: string, path: string) => invoke<string>('svn_switch', { url, path });
export const svn_merge = (source: string, path: string, revisions: string, preview: boolean) =>
  invoke<string>('svn_merge', { source, path, revisions, preview });
export const svn_proplist = (path: string) => invoke<PropEntry[]>('svn_proplist', { path });
export const svn_propset = (path: string, name: string, value: string) =>
  invoke<string>('svn_propset', { path, name, value });
export const svn_propdel = (path: string, name: string) => invoke<string>('svn_propdel', { path, name });
export const svn_lock = (paths: string[], comment?: string) =>
  invoke<string>('svn_lock', withOptional({ paths }, { comment }));
export const svn_unlock = (paths: string[]) => invoke<string>('svn_unlock', { paths });
export const svn_create_patch = (target: string, outFile: string) =>
  invoke<string>('svn_create_patch', { target, outFile });
export const svn_apply_patch = (patchFile: string, wc: string) => invoke<string>('svn_apply_patch', { patchFile, wc });
export const svn_export = (src: string, dst: string) => invoke<string>('svn_export', { src, dst });
export const svn_diff_revs = (target: string, from: string, to: string) =>
  invoke<string>('svn_diff_revs', { target, from, to });
// With "detect" (the diffs' read) the answer also says whether the file can be shown as text.
export function read_file(path: string): Promise<string>;
export function read_file(path: string, detect: true): Promise<ShownFile>;
export function read_file(path: string, detect?: true): Promise<string | ShownFile> {
  return invoke('read_file', withOptional({ path }, { detect }));
}
export const open_in_tool = (cmd: string, path: string) => invoke<null>('open_in_tool', { cmd, path });
export const wp_inspect = (sourceDir: string, assetsDir: string, tag: string) =>
  invoke<PluginInspection>('wp_inspect', { sourceDir, assetsDir, tag });
export const wp_sync_plan = (sourceDir: string, trunkDir: string) =>
  invoke<SyncPlan>('wp_sync_plan', { sourceDir, trunkDir });
export const wp_sync_apply = (sourceDir: string, trunkDir: string, plan: SyncPlan) =>
  invoke<string[]>('wp_sync_apply', { sourceDir, trunkDir, plan });
export const wp_drop_local_tag = (wcDir: string, tag: string) => invoke<string>('wp_drop_local_tag', { wcDir, tag });
