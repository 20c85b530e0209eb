// The main view's state and every operation on it, in plain TypeScript. React only draws it (through
// useSyncExternalStore); keeping it here fixes the order of the first commands whatever React does
// with effects, and lets the logic run in node against a fake transport.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { pickFile, pickFolder, pickSaveFile } from '../bridge/plugins';
import { urlServer } from '../bridge/realm';
import type { LogEntry, ResolveChoice, StatusItem, WcInfo } from '../bridge/types';
import { isAuthFailure } from './auth';
import { rememberSelectionSet } from './selectionSet';
import { projectText, rememberLastProject, saveProject, type Project } from './projects';
import { loadSettings, saveSettings, type Settings } from './settings';
import { STORAGE_KEYS, wpSourceKey, type KeyValueStore } from './storage';
import { isWordPressOrgUrl } from './wordpress';
import { destinationRefusal } from './destinationCheck';
import { fileDiffSides } from './diffModel';

export type TabKey = 'changes' | 'log' | 'repo' | 'branches' | 'wordpress';
export const TAB_KEYS: readonly TabKey[] = ['changes', 'log', 'repo', 'branches', 'wordpress'];

// A unit of work of the action runner: invokes one or more commands and finishes or fails.
export type Action = () => Promise<unknown>;

// Told once whether a runner action finally went through: at once, or, after an authorisation
// failure, by its repeat (false when the credentials prompt is closed instead).
export type Outcome = (done: boolean) => void;

export interface CheckoutInitial {
  url: string;
  dir: string;
  username: string;
}

export interface MainState {
  svnVersion: string | null;
  svnError: string | null;
  installingSvn: boolean;
  wcPath: string | null;
  wcInfo: WcInfo | null;
  statusItems: StatusItem[];
  selection: string[]; // ordered set: paths in the order they were first ticked
  activePath: string | null;
  diffBase: string;
  diffLocal: string;
  // In the diff's place when a side cannot be shown as text; the header's note on an encoding.
  diffNotice: string | null;
  diffNote: string | null;
  diffLoading: boolean;
  activeTab: TabKey;
  logEntries: LogEntry[];
  logLoading: boolean;
  busy: boolean;
  bannerText: string | null;
  checkoutOpen: boolean;
  checkoutInitial: CheckoutInitial;
  pendingProject: Project | null;
  currentProject: Project | null;
  projectsOpen: boolean;
  keychainOpen: boolean;
  exportOpen: boolean;
  settingsOpen: boolean;
  aboutOpen: boolean;
  updateOpen: boolean;
  menuOpen: boolean;
  credentialsPromptOpen: boolean;
  credentialsBusy: boolean;
  pendingRetry: Action | null;
  diffWindowTitle: string | null;
  diffWindowText: string;
  diffWindowLoading: boolean;
  propertiesPath: string | null;
  settings: Settings;
  rangeFrom: string;
  rangeTo: string;
  wpSource: string;
  hasCredentials: boolean;
  credentialsVersion: number;
  wpBusy: boolean;
  // The working copy that was closed because its folder is no longer a working copy (removed from
  // disk, or its .svn gone); the empty state says so and offers the projects and "Abrir…".
  vanishedWc: string | null;
  // Derived, recomputed on every change.
  isWordPressRepo: boolean;
  loading: boolean;
}

export interface MainDeps {
  storage: KeyValueStore;
  applyTheme(theme: unknown): void;
  startUpdateCheck(): void;
  reload(): void;
  // Where the keyboard shortcuts listen (the window); absent in tests that do not need them.
  keyTarget?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  preventDefault(): void;
}

const EMPTY_CHECKOUT: CheckoutInitial = { url: '', dir: '', username: '' };
const NO_DIFF = { diffBase: '', diffLocal: '', diffNotice: null, diffNote: null } as const;

const isBlank = (text: string) => text.trim() === '';

// svn's warning and error for a path that is no working copy (the folder is gone, or its .svn).
const NOT_A_WORKING_COPY = /\b[WE]155007\b/;

export const vanishedWcText = (path: string) => `La carpeta ${path} ya no es una working copy de SVN.`;

function derive(state: MainState): MainState {
  const isWordPressRepo = isWordPressOrgUrl(state.wcInfo?.root ?? state.wcInfo?.url ?? null);
  const loading =
    state.busy ||
    state.logLoading ||
    state.diffLoading ||
    state.diffWindowLoading ||
    state.installingSvn ||
    state.credentialsBusy ||
    state.wpBusy;
  const activeTab = !isWordPressRepo && state.activeTab === 'wordpress' ? 'changes' : state.activeTab;
  return { ...state, isWordPressRepo, loading, activeTab };
}

// Whether the diff view offers "Abrir en herramienta externa" (onOpenExternal is given).
export function canOpenExternal(state: Pick<MainState, 'settings' | 'activePath'>): boolean {
  return Boolean(state.settings.externalTool) && state.activePath !== null;
}

export function initialState(storage: KeyValueStore): MainState {
  return derive({
    svnVersion: null,
    svnError: null,
    installingSvn: false,
    wcPath: storage.getItem(STORAGE_KEYS.wc),
    wcInfo: null,
    statusItems: [],
    selection: [],
    activePath: null,
    diffBase: '',
    diffLocal: '',
    diffNotice: null,
    diffNote: null,
    diffLoading: false,
    activeTab: 'changes',
    logEntries: [],
    logLoading: false,
    busy: false,
    bannerText: null,
    checkoutOpen: false,
    checkoutInitial: EMPTY_CHECKOUT,
    pendingProject: null,
    currentProject: null,
    projectsOpen: false,
    keychainOpen: false,
    exportOpen: false,
    settingsOpen: false,
    aboutOpen: false,
    updateOpen: false,
    menuOpen: false,
    credentialsPromptOpen: false,
    credentialsBusy: false,
    pendingRetry: null,
    diffWindowTitle: null,
    diffWindowText: '',
    diffWindowLoading: false,
    propertiesPath: null,
    settings: loadSettings(storage),
    rangeFrom: '',
    rangeTo: '',
    wpSource: '',
    hasCredentials: false,
    credentialsVersion: 0,
    wpBusy: false,
    vanishedWc: null,
    isWordPressRepo: false,
    loading: false,
  });
}

export type MainStore = ReturnType<typeof createMainStore>;

export function createMainStore(deps: MainDeps) {
  const { storage } = deps;
  let state = initialState(storage);
  const listeners = new Set<() => void>();
  let started = false;
  // Latest request of the file diff and of the revision diff window; older answers are dropped.
  let fileDiffRequest = 0;
  let diffWindowRequest = 0;
  // The back end's in-memory pair belongs to the server (scheme, host and port) it was given for:
  // `credentialsServer` is that server (null when it named none), undefined while no pair is held.
  // `serverCheckPath` is a newly opened working copy whose server is compared once its info arrives.
  let credentialsServer: string | null | undefined = undefined;
  let serverCheckPath: string | null = null;
  // The user name last typed into the credentials prompt, by server: the prompt shows it again.
  const promptUsers = new Map<string, string>();
  // The outcome callback of the action in `pendingRetry`.
  let pendingOutcome: Outcome | null = null;
  // The open folder while it is known to be a working copy: its refresh succeeded, or it is the one
  // stored at start-up. Only such a folder is closed when svn says it is no working copy; a folder
  // just opened that never was one keeps svn's text in the banner.
  let liveWc: string | null = state.wcPath;

  const get = () => state;
  function set(patch: Partial<MainState>): void {
    state = derive({ ...state, ...patch });
    listeners.forEach((listener) => listener());
  }

  const storedWpSource = (path: string | null) => (path === null ? '' : (storage.getItem(wpSourceKey(path)) ?? ''));

  // A new open working copy is refreshed and gets its stored plugin source; the same one starts nothing.
  function setWcPath(path: string): void {
    if (path === state.wcPath) return;
    serverCheckPath = path;
    set({ wcPath: path, wpSource: storedWpSource(path) });
    void refreshWorkingCopy(path);
  }

  // Clears the in-memory pair (an empty user name clears it), so that neither its user name nor its
  // password reaches a server it was not given for.
  async function dropCredentials(): Promise<void> {
    credentialsServer = undefined;
    set({ hasCredentials: false });
    try {
      await svn.svn_set_credentials('', '', '');
    } catch (failure) {
      set({ bannerText: errorText(failure) });
    }
  }

  // Whether a pair is held that `server` must not get: one for another server, or any pair when
  // `server` is null (a file:// repository or no URL at all).
  const heldForAnotherServer = (server: string | null) =>
    credentialsServer !== undefined && (server === null || credentialsServer !== server);

  // The server of the open working copy, once its info for the current path is in.
  const openServerKnown = () => state.wcPath !== null && state.wcInfo !== null && serverCheckPath === null;
  const openServer = () => urlServer(state.wcInfo?.root ?? state.wcInfo?.url);

  // Makes `folder` the open working copy, as opening a folder, a checkout or a project does.
  function openFolder(folder: string): void {
    storage.setItem(STORAGE_KEYS.wc, folder);
    set({ activePath: null, ...NO_DIFF, vanishedWc: null });
    fileDiffRequest++;
    if (state.diffLoading) set({ diffLoading: false });
    setWcPath(folder);
  }

  // Closes the open working copy whose folder svn no longer reads as one: nothing of it stays on
  // screen (list, selection, diff) and it is not opened again at the next start.
  function closeVanishedWorkingCopy(path: string): void {
    if (storage.getItem(STORAGE_KEYS.wc) === path) storage.removeItem(STORAGE_KEYS.wc);
    liveWc = null;
    serverCheckPath = null;
    fileDiffRequest++;
    set({
      wcPath: null,
      wcInfo: null,
      statusItems: [],
      selection: [],
      activePath: null,
      ...NO_DIFF,
      diffLoading: false,
      wpSource: '',
      bannerText: null,
      vanishedWc: path,
    });
  }

  async function refreshWorkingCopy(path: string): Promise<void> {
    set({ bannerText: null });
    const [status, info] = await Promise.allSettled([svn.svn_status(path), svn.svn_info(path)]);
    // An answer for a working copy that is no longer the open one is dropped.
    if (path !== state.wcPath) return;
    if (status.status === 'fulfilled' && info.status === 'fulfilled') {
      const listed = new Set(status.value.map((item) => item.path));
      liveWc = path;
      set({
        statusItems: status.value,
        wcInfo: info.value,
        selection: state.selection.filter((p) => listed.has(p)),
      });
      if (serverCheckPath === path) {
        serverCheckPath = null;
        if (heldForAnotherServer(urlServer(info.value.root ?? info.value.url))) void dropCredentials();
      }
    } else {
      const failure = status.status === 'rejected' ? status.reason : (info as PromiseRejectedResult).reason;
      const text = errorText(failure);
      if (path === liveWc && NOT_A_WORKING_COPY.test(text)) closeVanishedWorkingCopy(path);
      else set({ bannerText: text });
    }
  }

  // The action to repeat once credentials are given; an action waiting there before is given up.
  function askForCredentials(action: Action, outcome: Outcome | null): void {
    settlePendingOutcome(false);
    pendingOutcome = outcome;
    set({ pendingRetry: action, credentialsPromptOpen: true });
  }

  function settlePendingOutcome(done: boolean): void {
    const outcome = pendingOutcome;
    pendingOutcome = null;
    outcome?.(done);
  }

  async function runAction(action: Action, isRetry = false, outcome: Outcome | null = null): Promise<void> {
    if (state.wcPath === null) {
      outcome?.(false);
      return;
    }
    set({ busy: true, bannerText: null });
    try {
      await action();
      outcome?.(true);
      if (state.wcPath !== null) await refreshWorkingCopy(state.wcPath);
    } catch (failure) {
      const text = errorText(failure);
      if (!isRetry && isAuthFailure(text)) {
        askForCredentials(action, outcome);
      } else {
        // The folder may have gone from disk since the last refresh: a refresh tells, and closes it.
        const wc = state.wcPath;
        if (wc !== null && wc === liveWc && NOT_A_WORKING_COPY.test(text)) await refreshWorkingCopy(wc);
        if (state.wcPath !== null) set({ bannerText: text });
        outcome?.(false);
      }
    } finally {
      set({ busy: false });
    }
  }

  async function loadHistory(): Promise<void> {
    const path = state.wcPath;
    if (path === null) return;
    set({ logLoading: true });
    try {
      set({ logEntries: await svn.svn_log(path, 50) });
    } catch (failure) {
      const text = errorText(failure);
      if (isAuthFailure(text)) askForCredentials(loadHistory, null);
      else set({ bannerText: text });
    } finally {
      set({ logLoading: false });
    }
  }

  async function submitCredentials(username: string, password: string): Promise<void> {
    set({ credentialsBusy: true });
    const server = urlServer(credentialsPromptUrl());
    if (username !== '') promptUsers.set(server ?? '', username);
    try {
      try {
        await svn.svn_set_credentials(username, password, server ?? '');
      } catch (failure) {
        set({ bannerText: errorText(failure) });
        return;
      }
      credentialsServer = username === '' ? undefined : server;
      set({ hasCredentials: username !== '', credentialsPromptOpen: false });
      const retry = state.pendingRetry;
      if (retry) {
        const outcome = pendingOutcome;
        pendingOutcome = null;
        set({ pendingRetry: null });
        await runAction(retry, true, outcome);
      }
    } finally {
      set({ credentialsBusy: false });
    }
  }

  const credentialsPromptUrl = () => state.wcInfo?.root ?? state.wcInfo?.url ?? state.wcPath ?? '';

  const selectedWithStatus = (status: string) => {
    const chosen = new Set(state.selection);
    return state.statusItems.filter((i) => i.status === status && chosen.has(i.path)).map((i) => i.path);
  };

  function withWc(run: (wc: string) => Action, outcome: Outcome | null = null): Promise<void> {
    const wc = state.wcPath;
    if (wc === null) {
      outcome?.(false);
      return Promise.resolve();
    }
    return runAction(run(wc), false, outcome);
  }

  const diffTarget = () => state.wcInfo?.root ?? state.wcPath;

  async function fillDiffWindow(title: string, load: () => Promise<string>): Promise<void> {
    const request = ++diffWindowRequest;
    set({ diffWindowTitle: title, diffWindowText: '', diffWindowLoading: true });
    try {
      const text = await load();
      if (request === diffWindowRequest) set({ diffWindowText: text });
    } catch (failure) {
      if (request === diffWindowRequest) set({ bannerText: errorText(failure) });
    } finally {
      if (request === diffWindowRequest) set({ diffWindowLoading: false });
    }
  }

  function handleKey(event: KeyPress): void {
    const mod = event.ctrlKey || event.metaKey;
    if (event.key === 'F5' || (mod && event.key === 'r')) {
      event.preventDefault();
      if (state.wcPath !== null) void refreshWorkingCopy(state.wcPath);
      return;
    }
    if (mod && ['1', '2', '3', '4', '5'].includes(event.key)) {
      event.preventDefault();
      const tab = TAB_KEYS[Number(event.key) - 1];
      if (tab !== 'wordpress' || state.isWordPressRepo) selectTab(tab);
    }
  }

  function selectTab(tab: TabKey): void {
    set({ activeTab: tab });
    if (tab === 'log') void loadHistory();
  }

  const onKeyDown = (event: Event) => handleKey(event as KeyboardEvent);

  // The start-up commands, once the back end's pair is cleared (or its clearing failed).
  function startCommands(clearFailure: string | null): void {
    svn.svn_check().then(
      (version) => set({ svnVersion: version }),
      (failure) => set({ svnError: errorText(failure) }),
    );
    if (state.wcPath !== null) void refreshWorkingCopy(state.wcPath);
    deps.startUpdateCheck();
    // After the refresh started, which empties the banner.
    if (clearFailure !== null) set({ bannerText: clearFailure });
  }

  return {
    getState: get,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // Start-up: first the back end's pair is cleared (a reloaded page no longer knows what it was
    // for); once that is answered each step is started in order and none waits for another, so the
    // next commands sent are svn_check, svn_status, svn_info and the update check. Runs once.
    start(): void {
      if (started) return;
      started = true;
      set({ wpSource: storedWpSource(state.wcPath) });
      deps.applyTheme(state.settings.theme);
      deps.keyTarget?.addEventListener('keydown', onKeyDown, { capture: true });
      svn.svn_set_credentials('', '', '').then(
        () => startCommands(null),
        (failure) => startCommands(errorText(failure)),
      );
    },
    stop(): void {
      deps.keyTarget?.removeEventListener('keydown', onKeyDown, { capture: true });
    },
    handleKey,

    refreshWorkingCopy,
    runAction,
    loadHistory,
    selectTab,
    // Toolbar refresh (the shortcuts call the same without looking at busy).
    refresh(): void {
      if (state.wcPath !== null) void refreshWorkingCopy(state.wcPath);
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

    // Toolbar, menu and Changes-tab actions.
    update: () => withWc((wc) => () => svn.svn_update(wc)),
    cleanup: () => withWc((wc) => () => svn.svn_cleanup(wc)),
    revertSelected: () => withWc(() => {
      const paths = [...state.selection];
      return () => svn.svn_revert(paths, false);
    }),
    lockSelected: () => withWc(() => {
      const paths = [...state.selection];
      return () => svn.svn_lock(paths);
    }),
    unlockSelected: () => withWc(() => {
      const paths = [...state.selection];
      return () => svn.svn_unlock(paths);
    }),
    async addSelected(): Promise<void> {
      if (state.wcPath === null) return;
      const paths = selectedWithStatus('unversioned');
      if (paths.length === 0) {
        set({ bannerText: 'No hay archivos sin versionar seleccionados para añadir.' });
        return;
      }
      await runAction(() => svn.svn_add(paths));
    },
    // `outcome` learns whether the commit went through, so that the box can give a refused
    // message back to the user.
    commit: (message: string, outcome: Outcome | null = null) => withWc(() => {
      const missing = selectedWithStatus('missing');
      const paths = [...state.selection];
      return async () => {
        if (missing.length > 0) await svn.svn_delete(missing);
        return svn.svn_commit(paths, message);
      };
    }, outcome),
    resolve: (path: string, choice: ResolveChoice) => withWc(() => () => svn.svn_resolve([path], choice)),
    // A destination that ends in "/" or already exists is refused before any copy (see
    // destinationCheck.ts); the refusal reaches the banner like any failed action.
    createBranch: (source: string, destination: string, message: string) =>
      withWc(() => async () => {
        const refusal = await destinationRefusal(destination, svn.svn_info);
        if (refusal !== null) throw refusal;
        return svn.svn_copy(source, destination, message);
      }),
    switchTo: (url: string) => withWc((wc) => () => svn.svn_switch(url, wc)),
    merge: (source: string, revisions: string) => withWc((wc) => () => svn.svn_merge(source, wc, revisions, false)),
    async mergePreview(source: string, revisions: string): Promise<string> {
      const wc = state.wcPath;
      if (wc === null) return '';
      try {
        return await svn.svn_merge(source, wc, revisions, true);
      } catch (failure) {
        return errorText(failure);
      }
    },
    async applyPatch(): Promise<void> {
      if (state.wcPath === null) return;
      let file: string | null;
      try {
        file = await pickFile();
      } catch (failure) {
        set({ bannerText: errorText(failure) });
        return;
      }
      if (file === null) return;
      const chosen = file;
      await withWc((wc) => () => svn.svn_apply_patch(chosen, wc));
    },
    async createPatch(): Promise<void> {
      const wc = state.wcPath;
      if (wc === null) return;
      let file: string | null;
      try {
        file = await pickSaveFile('cambios.patch');
      } catch (failure) {
        set({ bannerText: errorText(failure) });
        return;
      }
      if (file === null) return;
      set({ busy: true, bannerText: null });
      try {
        await svn.svn_create_patch(wc, file);
        set({ bannerText: `Patch guardado en ${file}` });
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      } finally {
        set({ busy: false });
      }
    },

    // Status list.
    toggleSelection(path: string): void {
      const on = state.selection.includes(path);
      set({ selection: on ? state.selection.filter((p) => p !== path) : [...state.selection, path] });
    },
    toggleMany(paths: string[], on: boolean): void {
      if (on) {
        // A set beside the ordered list: adding a whole group of 20,000 paths stays one pass, and
        // the status list reads the same set.
        const next = [...state.selection];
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
        set({ selection: state.selection.filter((p) => !off.has(p)) });
      }
    },
    // File diff of a clicked row: base text and text on disk. A failed read is a side that does
    // not exist (no base, no file) and stays empty; a binary or too large side puts a notice in the
    // diff's place instead (see fileDiffSides).
    async selectActive(path: string): Promise<void> {
      const request = ++fileDiffRequest;
      set({ activePath: path, diffLoading: true, ...NO_DIFF });
      const [base, local] = await Promise.allSettled([svn.svn_cat(path, undefined, true), svn.read_file(path, true)]);
      if (request !== fileDiffRequest) return;
      const sides = fileDiffSides(
        base.status === 'fulfilled' ? base.value : null,
        local.status === 'fulfilled' ? local.value : null,
      );
      set({
        diffBase: sides.oldText,
        diffLocal: sides.newText,
        diffNotice: sides.notice,
        diffNote: sides.note,
        diffLoading: false,
      });
    },
    async openExternal(): Promise<void> {
      const path = state.activePath;
      if (path === null || !canOpenExternal(state)) return;
      try {
        await svn.open_in_tool(state.settings.externalTool, path);
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      }
    },

    // History tab and the revision diff window.
    setRangeFrom: (text: string) => set({ rangeFrom: text }),
    setRangeTo: (text: string) => set({ rangeTo: text }),
    canCompare: () => !isBlank(state.rangeFrom) && !isBlank(state.rangeTo),
    async showRevision(revision: string): Promise<void> {
      const target = diffTarget();
      if (target === null) return;
      await fillDiffWindow(`Cambios de r${revision}`, () => svn.svn_diff_change(target, revision));
    },
    async compareRange(): Promise<void> {
      const target = diffTarget();
      const { rangeFrom, rangeTo } = state;
      if (target === null || isBlank(rangeFrom) || isBlank(rangeTo)) return;
      await fillDiffWindow(`Diff r${rangeFrom} → r${rangeTo}`, () =>
        svn.svn_diff_revs(target, rangeFrom.trim(), rangeTo.trim()),
      );
    },
    closeDiffWindow(): void {
      diffWindowRequest++;
      set({ diffWindowTitle: null, diffWindowLoading: false });
    },

    // Credentials prompt.
    submitCredentials,
    closeCredentialsPrompt(): void {
      settlePendingOutcome(false);
      set({ credentialsPromptOpen: false, pendingRetry: null });
    },
    credentialsPromptUrl,
    credentialsPromptUser: () =>
      promptUsers.get(urlServer(credentialsPromptUrl()) ?? '') ?? projectText(state.currentProject?.username),

    // Checkout dialog and projects.
    openCheckout: () => set({ checkoutOpen: true, checkoutInitial: EMPTY_CHECKOUT, pendingProject: null }),
    closeCheckout: () => set({ checkoutOpen: false, pendingProject: null }),
    async checkout(
      url: string,
      dir: string,
      username: string | null | undefined,
      password: string | null | undefined,
      wordpressLayout: boolean,
    ): Promise<void> {
      // The project saved on success is the one pending when the checkout started, even if the
      // dialog was closed meanwhile.
      const project = state.pendingProject;
      set({ busy: true, bannerText: null });
      try {
        const hasUser = username !== undefined && username !== null;
        if (hasUser) {
          await svn.svn_set_credentials(username, password ?? '', urlServer(url) ?? '');
          credentialsServer = username === '' ? undefined : urlServer(url);
          set({ hasCredentials: true });
        } else {
          // A pair given for another server must not travel with this checkout.
          if (heldForAnotherServer(urlServer(url))) await dropCredentials();
        }
        if (wordpressLayout) {
          await svn.svn_checkout(url, dir, undefined, undefined, 'immediates');
          for (const sub of ['trunk', 'assets']) {
            await svn.svn_set_depth(`${dir}/${sub}`, 'infinity').catch(() => undefined);
          }
        } else {
          await svn.svn_checkout(url, dir);
        }
        if (project) {
          saveProject(storage, { ...project, url, wc: dir, username: hasUser ? username : '' });
          if (state.pendingProject === project) set({ pendingProject: null });
        }
        set({ checkoutOpen: false });
        openFolder(dir);
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      } finally {
        set({ busy: false });
      }
    },
    openProjects: () => set({ projectsOpen: true }),
    closeProjects: () => set({ projectsOpen: false }),
    async openProject(project: Project): Promise<void> {
      set({ projectsOpen: false });
      rememberLastProject(storage, project.id);
      set({ currentProject: project });
      const wc = projectText(project.wc);
      if (wc) {
        try {
          await svn.svn_info(wc);
          openFolder(wc);
          return;
        } catch {
          // Not (or no longer) a working copy: offer the checkout instead.
        }
      }
      set({
        checkoutInitial: { url: projectText(project.url), dir: wc, username: projectText(project.username) },
        pendingProject: project,
        checkoutOpen: true,
      });
    },

    // Export dialog.
    openExport: () => set({ exportOpen: true }),
    closeExport: () => set({ exportOpen: false }),
    async exportTo(source: string, destination: string): Promise<void> {
      set({ busy: true, bannerText: null });
      try {
        await svn.svn_export(source, destination);
        set({ exportOpen: false });
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      } finally {
        set({ busy: false });
      }
    },

    // Properties dialog.
    openProperties: (path: string) => set({ propertiesPath: path }),
    openRootProperties(): void {
      if (state.wcPath !== null) set({ propertiesPath: state.wcPath });
    },
    propertiesChanged(): void {
      if (state.wcPath !== null) void refreshWorkingCopy(state.wcPath);
    },
    closeProperties: () => set({ propertiesPath: null }),

    // Settings, About, update dialog, keychain, menu, banner.
    openSettings: () => set({ settingsOpen: true }),
    closeSettings: () => set({ settingsOpen: false }),
    saveSettings(record: Settings, languageChanged: boolean): void {
      saveSettings(storage, record);
      set({ settings: record });
      deps.applyTheme(record.theme);
      set({ settingsOpen: false });
      if (languageChanged) deps.reload();
    },
    openAbout: () => set({ aboutOpen: true }),
    closeAbout: () => set({ aboutOpen: false }),
    openUpdate: () => set({ updateOpen: true }),
    closeUpdate: () => set({ updateOpen: false }),
    openKeychain: () => set({ keychainOpen: true }),
    closeKeychain: () => set({ keychainOpen: false, credentialsVersion: state.credentialsVersion + 1 }),
    // The keychain handed a pair for `url` to svn_set_credentials as well. While a working copy of
    // another server (or a file:// one) is open the pair is dropped again at once, since every
    // operation there would carry it; answers whether it was kept.
    keychainCredentialsSet(username: string, url: string): boolean {
      if (username === '') {
        credentialsServer = undefined;
        set({ hasCredentials: false });
        return true;
      }
      const server = urlServer(url);
      credentialsServer = server;
      if (openServerKnown() && (server === null || openServer() !== server)) {
        void dropCredentials();
        return false;
      }
      set({ hasCredentials: true });
      return true;
    },
    toggleMenu: () => set({ menuOpen: !state.menuOpen }),
    closeMenu: () => set({ menuOpen: false }),
    clearBanner: () => set({ bannerText: null }),

    // WordPress panel.
    setWpSource(folder: string): void {
      set({ wpSource: folder });
      if (state.wcPath !== null) storage.setItem(wpSourceKey(state.wcPath), folder);
    },
    setWpBusy: (flag: boolean) => set({ wpBusy: flag }),

    // The page about the missing svn.
    async installSvn(): Promise<void> {
      set({ installingSvn: true, svnError: null });
      try {
        try {
          await svn.svn_install();
        } catch (failure) {
          set({ svnError: errorText(failure) });
          return;
        }
        try {
          set({ svnVersion: await svn.svn_check() });
        } catch {
          set({ svnError: 'svn instalado. Reinicia Velmo para que lo detecte.' });
        }
      } finally {
        set({ installingSvn: false });
      }
    },
  };
}
