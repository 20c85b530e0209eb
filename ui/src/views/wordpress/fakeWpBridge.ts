// A scripted stand-in for the commands of the release workflow, for tests in node: a tiny model of
// the plugin's server (tags, authentication) and working copy (trunk, assets, tags/<tag>), with
// every call recorded and any command made to fail with a chosen text.
import type { ListEntry, PluginInspection, RemoteStatusItem, ShownFile, StatusItem, SyncPlan, WcInfo } from '../../bridge/types';
import type { WpBridge } from './wpBridge';

export const AUTH_TEXT = "svn: E215004: No more credentials or we tried too many times.\nAuthentication failed";

export interface Call {
  name: string;
  args: unknown[];
}

const emptyPlan = (): SyncPlan => ({ added: [], modified: [], deleted: [] });

export function inspectionOf(patch: Partial<PluginInspection> = {}): PluginInspection {
  return {
    main_file: 'mi-plugin.php',
    plugin_name: 'Mi Plugin',
    header_version: '1.0.0',
    stable_tag: '1.0.0',
    requires_at_least: '6.0',
    tested_up_to: '6.7',
    assets: ['banner-772x250.png', 'icon-128x128.png'],
    shipped_files: ['images/logo@2x.png', 'mi-plugin.php', 'readme.txt'],
    warnings: [],
    ...patch,
  };
}

export class FakeWp {
  readonly calls: Call[] = [];
  // Server.
  authorized = true;
  serverTags: string[] = ['0.9.0'];
  copiedInsideTag: string[] = [];
  copyOutput = '\nCommitted revision 12.\n';
  // The server's newest revision, and what its trunk holds that the working copy lacks: path
  // below trunk → the server's side ("added", "modified", "deleted"); files of the server by URL.
  head = 10;
  serverTrunk = new Map<string, string>();
  serverFiles = new Map<string, ShownFile>();
  // Source against trunk, and the working copy's pending changes by folder.
  pendingPlan: SyncPlan = { added: ['images/logo@2x.png', 'mi-plugin.php'], modified: ['readme.txt'], deleted: ['old.php'] };
  status = new Map<string, StatusItem[]>();
  // Local tag folders: path → status entry (null: in the working copy and unchanged).
  localTags = new Map<string, string | null>();
  inspection = inspectionOf();
  failures = new Map<string, string>();
  // Answers held back until the test releases them.
  held = new Map<string, Array<() => void>>();
  holdNames = new Set<string>();
  files = new Map<string, string>();
  // What read_file tells of a file that is no UTF-8 text (binary, another encoding, too large).
  shownFiles = new Map<string, ShownFile>();
  authEntries = [{ kind: 'svn.simple', realm: '<https://plugins.svn.wordpress.org:443> Use your WordPress.org login', cache: 'keyring', username: 'ana' }];

  constructor(readonly wc = '/home/ana/wp/mi-plugin') {
    this.status.set(`${wc}/assets`, []);
    this.status.set(`${wc}/trunk`, []);
  }

  names = () => this.calls.map((c) => c.name);
  callsOf = (name: string) => this.calls.filter((c) => c.name === name);

  release(name: string): void {
    const waiting = this.held.get(name) ?? [];
    this.held.set(name, []);
    waiting.forEach((go) => go());
  }

  private async answer<T>(name: string, args: unknown[], compute: () => T): Promise<T> {
    this.calls.push({ name, args });
    if (this.holdNames.has(name)) {
      await new Promise<void>((go) => this.held.set(name, [...(this.held.get(name) ?? []), go]));
    }
    await Promise.resolve();
    const failure = this.failures.get(name);
    if (failure !== undefined) throw failure;
    return compute();
  }

  private needAuth(): void {
    if (!this.authorized) throw AUTH_TEXT;
  }

  private folderOf(path: string): string {
    for (const folder of this.status.keys()) if (path === folder || path.startsWith(`${folder}/`)) return folder;
    throw `svn: E155010: The node '${path}' was not found.`;
  }

  private mapStatus(paths: string[], from: string, to: string): void {
    for (const path of paths) {
      const folder = this.folderOf(path);
      this.status.set(
        folder,
        this.status.get(folder)!.map((e) => (e.path === path && e.status === from ? { ...e, status: to } : e)),
      );
    }
  }

  bridge(): WpBridge {
    return {
      wp_inspect: (...args) => this.answer('wp_inspect', args, () => structuredClone(this.inspection)),
      wp_sync_plan: (...args) => this.answer('wp_sync_plan', args, () => structuredClone(this.pendingPlan)),
      wp_sync_apply: (...args) =>
        this.answer('wp_sync_apply', args, () => {
          const trunk = `${this.wc}/trunk`;
          const plan = args[2];
          const entries = this.status.get(trunk)!;
          const item = (p: string, status: string) => ({ path: `${trunk}/${p}`, status, revision: null });
          entries.push(...plan.added.map((p) => item(p, 'unversioned')));
          entries.push(...plan.modified.map((p) => item(p, 'modified')));
          entries.push(...plan.deleted.map((p) => item(p, 'missing')));
          this.pendingPlan = emptyPlan();
          return [...plan.added, ...plan.modified, ...plan.deleted];
        }),
      wp_drop_local_tag: (...args) =>
        this.answer('wp_drop_local_tag', args, () => {
          const path = `${args[0]}/tags/${args[1]}`;
          this.localTags.delete(path);
          return path;
        }),
      svn_status: (...args) =>
        this.answer('svn_status', args, () => {
          const path = args[0];
          if (this.localTags.has(path)) {
            const status = this.localTags.get(path);
            return status === null || status === undefined ? [] : [{ path, status, revision: null }];
          }
          // A folder svn does not know: no entry at all.
          if (!this.status.has(path)) return [];
          return structuredClone(this.status.get(path)!);
        }),
      svn_status_remote: (...args) =>
        this.answer('svn_status_remote', args, () => {
          const trunk = `${this.wc}/trunk`;
          const items: RemoteStatusItem[] = this.status.get(args[0])!.map((e) => {
            const below = e.path.slice(trunk.length + 1);
            return { ...e, remote: this.serverTrunk.get(below) ?? 'none' };
          });
          for (const [below, remote] of this.serverTrunk) {
            if (!items.some((e) => e.path === `${trunk}/${below}`)) {
              items.push({ path: `${trunk}/${below}`, status: 'none', revision: null, remote });
            }
          }
          if (this.serverTrunk.size > 0) items.push({ path: trunk, status: 'normal', revision: '3', remote: 'modified' });
          return { against: String(this.head), items };
        }),
      svn_cleanup: (...args) => this.answer('svn_cleanup', args, () => ''),
      svn_update: (...args) =>
        this.answer('svn_update', args, () => {
          this.serverTrunk.clear();
          this.status.set(args[0], []);
          return `Updated to revision ${this.head}.`;
        }),
      cat_shown: (...args) =>
        this.answer('cat_shown', args, () => {
          const shown = this.serverFiles.get(args[0]);
          if (shown === undefined) throw `svn: E160013: '${args[0]}' path not found`;
          return structuredClone(shown);
        }),
      svn_info: (...args) =>
        this.answer('svn_info', args, (): WcInfo => {
          if (!this.localTags.has(args[0]) && !this.status.has(args[0])) {
            throw `svn: E155010: The node '${args[0]}' was not found.`;
          }
          return { url: 'x', revision: String(this.head), root: 'y' };
        }),
      svn_list: (...args) =>
        this.answer('svn_list', args, (): ListEntry[] =>
          this.serverTags.map((name) => ({ name: `${name}/`, kind: 'dir', revision: '3', author: 'ana', date: null, size: null })),
        ),
      svn_add: (...args) => this.answer('svn_add', args, () => (this.mapStatus(args[0], 'unversioned', 'added'), '')),
      svn_delete: (...args) => this.answer('svn_delete', args, () => (this.mapStatus(args[0], 'missing', 'deleted'), '')),
      svn_commit: (...args) =>
        this.answer('svn_commit', args, () => {
          this.needAuth();
          for (const folder of args[0]) this.status.set(folder, []);
          this.head++;
          return `Committed revision ${this.head}.`;
        }),
      svn_copy: (...args) =>
        this.answer('svn_copy', args, () => {
          this.needAuth();
          const tag = args[1].split('/').pop()!;
          if (this.serverTags.includes(tag)) this.copiedInsideTag.push(tag);
          else this.serverTags.push(tag);
          return this.copyOutput;
        }),
      svn_revert: (...args) =>
        this.answer('svn_revert', args, () => {
          for (const path of args[0]) if (this.localTags.get(path) === 'added') this.localTags.set(path, 'unversioned');
          // Reverting trunk leaves what was added as unversioned files.
          for (const path of args[0]) {
            if (!this.status.has(path)) continue;
            const entries = this.status.get(path)!;
            this.status.set(path, entries.filter((e) => e.status === 'added').map((e) => ({ ...e, status: 'unversioned' })));
          }
          return '';
        }),
      svn_auth_list: (...args) => this.answer('svn_auth_list', args, () => structuredClone(this.authEntries)),
      read_file: (...args) =>
        this.answer('read_file', args, () => {
          const shown = this.shownFiles.get(args[0]);
          if (shown !== undefined) return structuredClone(shown);
          const text = this.files.get(args[0]);
          if (text === undefined) throw `No se pudo leer ${args[0]}`;
          return { kind: 'text' as const, text, encoding: 'utf-8' };
        }),
      pickFolder: (...args) => this.answer('pickFolder', args, () => this.files.get('picked') ?? null),
    };
  }
}
