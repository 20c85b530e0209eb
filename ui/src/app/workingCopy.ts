// The open working copy: its folder, info and status list, the ticked paths, its refresh, and the
// closing of a folder that svn no longer reads as a working copy.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { pickFolder } from '../bridge/plugins';
import { urlServer } from '../bridge/realm';
import type { StatusItem, WcInfo } from '../bridge/types';
import type { MainCell, MainState } from './mainState';
import { rememberSelectionSet } from './selectionSet';
import { STORAGE_KEYS, wpSourceKey, type KeyValueStore } from './storage';

export interface WorkingCopyState {
  wcPath: string | null;
  wcInfo: WcInfo | null;
  statusItems: StatusItem[];
  selection: string[]; // ordered set: paths in the order they were first ticked
  // The plugin source folder of the WordPress panel, stored per working copy.
  wpSource: string;
  // The working copy that was closed because its folder is no longer a working copy (removed from
  // disk, or its .svn gone); the empty state says so and offers the projects and "Abrir…".
  vanishedWc: string | null;
}

const noWorkingCopy = (): Omit<WorkingCopyState, 'vanishedWc'> => ({
  wcPath: null,
  wcInfo: null,
  statusItems: [],
  selection: [],
  wpSource: '',
});

export const storedWorkingCopy = (storage: KeyValueStore): WorkingCopyState => ({
  ...noWorkingCopy(),
  wcPath: storage.getItem(STORAGE_KEYS.wc),
  vanishedWc: null,
});

// svn's warning and error for a path that is no working copy (the folder is gone, or its .svn).
const NOT_A_WORKING_COPY = /\b[WE]155007\b/;

export const vanishedWcText = (path: string) => `La carpeta ${path} ya no es una working copy de SVN.`;

export interface WorkingCopyLinks {
  // Drops the file diff; answers the patch that clears it.
  dropFileDiff(): Partial<MainState>;
  // The info of a newly opened working copy is in: its server is compared with the held pair's.
  serverSeen(server: string | null): void;
}

export function createWorkingCopy({ get, set }: MainCell, storage: KeyValueStore, links: WorkingCopyLinks) {
  // `serverCheckPath` is a newly opened working copy whose server is compared once its info arrives.
  let serverCheckPath: string | null = null;
  // The open folder while it is known to be a working copy: its refresh succeeded, or it is the one
  // stored at start-up. Only such a folder is closed when svn says it is no working copy; a folder
  // just opened that never was one keeps svn's text in the banner.
  let liveWc: string | null = get().wcPath;
  // Number of the refresh started last: only its answers reach the screen, so two refreshes that
  // settle out of order never leave the older list, info or selection shown.
  let latestRefresh = 0;

  const storedWpSource = (path: string | null) => (path === null ? '' : (storage.getItem(wpSourceKey(path)) ?? ''));

  // A new open working copy is refreshed and gets its stored plugin source; the same one starts nothing.
  function setWcPath(path: string): void {
    if (path === get().wcPath) return;
    serverCheckPath = path;
    set({ wcPath: path, wpSource: storedWpSource(path) });
    void refreshWorkingCopy(path);
  }

  // Makes `folder` the open working copy, as opening a folder, a checkout or a project does.
  function openFolder(folder: string): void {
    storage.setItem(STORAGE_KEYS.wc, folder);
    set({ ...links.dropFileDiff(), vanishedWc: null });
    setWcPath(folder);
  }

  // Closes the open working copy whose folder svn no longer reads as one: nothing of it stays on
  // screen (list, selection, diff) and it is not opened again at the next start.
  function closeVanishedWorkingCopy(path: string): void {
    if (storage.getItem(STORAGE_KEYS.wc) === path) storage.removeItem(STORAGE_KEYS.wc);
    liveWc = null;
    serverCheckPath = null;
    set({ ...noWorkingCopy(), ...links.dropFileDiff(), bannerText: null, vanishedWc: path });
  }

  async function refreshWorkingCopy(path: string): Promise<void> {
    const request = ++latestRefresh;
    set({ bannerText: null });
    const [status, info] = await Promise.allSettled([svn.svn_status(path), svn.svn_info(path)]);
    // An answer overtaken by a later refresh, or for a working copy no longer open, is dropped.
    if (request !== latestRefresh || path !== get().wcPath) return;
    if (status.status === 'fulfilled' && info.status === 'fulfilled') {
      const listed = new Set(status.value.map((item) => item.path));
      liveWc = path;
      set({
        statusItems: status.value,
        wcInfo: info.value,
        selection: get().selection.filter((p) => listed.has(p)),
      });
      if (serverCheckPath === path) {
        serverCheckPath = null;
        links.serverSeen(urlServer(info.value.root ?? info.value.url));
      }
    } else {
      const failure = status.status === 'rejected' ? status.reason : (info as PromiseRejectedResult).reason;
      const text = errorText(failure);
      if (path === liveWc && NOT_A_WORKING_COPY.test(text)) closeVanishedWorkingCopy(path);
      else set({ bannerText: text });
    }
  }

  function refresh(): void {
    const { wcPath } = get();
    if (wcPath !== null) void refreshWorkingCopy(wcPath);
  }

  return {
    refreshWorkingCopy,
    refresh,
    openFolder,
    // The open working copy gets its stored plugin source (once, at start-up).
    loadWpSource: () => set({ wpSource: storedWpSource(get().wcPath) }),
    // The server of the open working copy, once its info for the current path is in; undefined before.
    openServer(): string | null | undefined {
      const { wcPath, wcInfo } = get();
      if (wcPath === null || wcInfo === null || serverCheckPath !== null) return undefined;
      return urlServer(wcInfo.root ?? wcInfo.url);
    },

    async openWorkingCopy(): Promise<void> {
      let folder: string | null;
      try {
        folder = await pickFolder();
      } catch (failure) {
        set({ bannerText: errorText(failure) });
        return;
      }
      if (folder === null) return;
      set({ currentProject: null });
      openFolder(folder);
    },

    // Status list.
    selectedWithStatus(status: string): string[] {
      const { selection, statusItems } = get();
      const chosen = new Set(selection);
      return statusItems.filter((i) => i.status === status && chosen.has(i.path)).map((i) => i.path);
    },
    toggleSelection(path: string): void {
      const { selection } = get();
      const on = selection.includes(path);
      set({ selection: on ? selection.filter((p) => p !== path) : [...selection, path] });
    },
    toggleMany(paths: string[], on: boolean): void {
      const { selection } = get();
      if (on) {
        // A set beside the ordered list: adding a whole group of 20,000 paths stays one pass, and
        // the status list reads the same set.
        const next = [...selection];
        const present = new Set(next);
        for (const p of paths) {
          if (present.has(p)) continue;
          present.add(p);
          next.push(p);
        }
        rememberSelectionSet(next, present);
        set({ selection: next });
      } else {
        const off = new Set(paths);
        set({ selection: selection.filter((p) => !off.has(p)) });
      }
    },

    // WordPress panel: its source folder, stored for the open working copy.
    setWpSource(folder: string): void {
      set({ wpSource: folder });
      const { wcPath } = get();
      if (wcPath !== null) storage.setItem(wpSourceKey(wcPath), folder);
    },
  };
}
