// What the panel reads about the tag and the server beside the inspection: the tags already on
// the server, the state of the local tag folder, and the user svn has stored for the server.
import { errorText } from '../../bridge/ipc';
import { realmHost } from '../../bridge/realm';
import type { PanelCell } from './panelCell';
import { isTagRejected, localTagPathOf, samePath, stripTrailingSlashes } from './rules';
import type { WpBridge } from './wpBridge';

export interface TagReadingsState {
  serverTags: string[] | null;
  tagsError: string | null;
  localTagStatus: string | null;
  storedUser: string | null;
  // svn's store holds the password too (keyring or plain text), not the user name alone.
  storedPasswordKept: boolean;
}

export const NO_TAG_READINGS: TagReadingsState = {
  serverTags: null,
  tagsError: null,
  localTagStatus: null,
  storedUser: null,
  storedPasswordKept: false,
};

export function createTagReadings({ set, inputs, pluginRoot, tag }: PanelCell, bridge: WpBridge) {
  // Newest request of each kind; answers to older ones are dropped.
  const requests = { tags: 0, localTag: 0, user: 0 };

  return {
    async loadServerTags(): Promise<void> {
      const root = pluginRoot();
      if (root === null) return;
      const request = ++requests.tags;
      try {
        const entries = await bridge.svn_list(`${root}/tags`);
        if (request !== requests.tags) return;
        set({ serverTags: entries.map((e) => stripTrailingSlashes(e.name)), tagsError: null });
      } catch (failure) {
        if (request !== requests.tags) return;
        set({ serverTags: null, tagsError: errorText(failure) });
      }
    },

    // State of wc/tags/<tag>: its status entry, "committed" when svn knows the folder and has
    // nothing to say about it, none when the folder is not in the working copy at all.
    async readLocalTagStatus(): Promise<void> {
      const request = ++requests.localTag;
      const t = tag();
      // The status of the previous tag or working copy is dropped at once: a press before the new
      // answer must not retire a folder of another tag.
      set({ localTagStatus: null });
      if (t === '' || isTagRejected(t)) return;
      const folder = localTagPathOf(inputs().wc, t);
      let status: string | null;
      try {
        const entries = await bridge.svn_status(folder);
        const own = entries.find((e) => samePath(e.path, folder));
        if (own) {
          status = own.status;
        } else {
          status = await bridge.svn_info(folder).then(
            () => 'committed',
            () => null,
          );
        }
      } catch {
        status = null;
      }
      if (request === requests.localTag) set({ localTagStatus: status });
    },

    async readStoredUser(): Promise<void> {
      const root = pluginRoot();
      if (root === null) return;
      const request = ++requests.user;
      let user: string | null = null;
      let passwordKept = false;
      try {
        const host = new URL(root).hostname;
        const entries = (await bridge.svn_auth_list()).filter((e) => realmHost(e.realm) === host);
        // An entry without a password cache is a user name that svn kept without its password.
        const entry = entries.find((e) => e.cache !== '') ?? entries[0];
        if (entry) {
          user = entry.username === '' ? 'sin usuario' : entry.username;
          passwordKept = entry.cache !== '';
        }
      } catch {
        user = null;
      }
      if (request === requests.user) set({ storedUser: user, storedPasswordKept: passwordKept });
    },

    forget(): void {
      for (const key of Object.keys(requests) as (keyof typeof requests)[]) requests[key]++;
    },
  };
}
