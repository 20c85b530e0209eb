// The release panel's state and readings: the inspection cycle (with its 250 ms pause), the tags
// on the server, the local tag folder, the stored user and the trunk changes view's diff. Created
// when the WordPress tab is shown, disposed when it is left; the publish run itself belongs to the
// publisher, which outlives the panel.
import type { PluginInspection, SyncPlan } from '../../bridge/types';
import { errorText } from '../../bridge/ipc';
import { realmHost } from '../../bridge/realm';
import type { Publisher, PublishRun, PublishSink } from './publish';
import {
  assetsPathOf,
  canPublish,
  type InspectedFor,
  isTagRejected,
  localTagPathOf,
  pluginRootOf,
  samePath,
  stripTrailingSlashes,
  trunkPathOf,
} from './rules';
import type { WpBridge } from './wpBridge';
import { fileDiffSides } from '../../app/diffModel';

export const INSPECTION_PAUSE_MS = 250;

export type PlanList = 'added' | 'modified' | 'deleted';
export type SubTab = 'publish' | 'changes';

export interface PanelInputs {
  wc: string;
  wcUrl: string;
  hasCreds: boolean;
  credsVersion: number;
  source: string;
  onBusy(flag: boolean): void;
  onCredentials(): void;
  onSourceChange(folder: string): void;
}

export interface PanelState {
  tagText: string;
  inspection: PluginInspection | null;
  plan: SyncPlan | null;
  assetChangeCount: number | null;
  serverTags: string[] | null;
  tagsError: string | null;
  localTagStatus: string | null;
  storedUser: string | null;
  showFiles: boolean;
  inspecting: boolean;
  panelError: string | null;
  subTab: SubTab;
  selectedPath: string | null;
  trunkText: string;
  sourceText: string;
  // In the diff's place when a side cannot be shown as text; the header's note on an encoding.
  diffNotice: string | null;
  diffNote: string | null;
  diffLoading: boolean;
  // What the shown inspection and plan were made for, and whether an inspection waits to start.
  inspectionPending: boolean;
  inspectedFor: InspectedFor | null;
  planSource: string | null;
}

export interface PanelView extends PanelState {
  inputs: PanelInputs;
  pluginRoot: string | null;
  tag: string;
  trunkPath: string;
  assetsPath: string;
  publishing: boolean;
  publishLog: string[];
  canPublish: boolean;
}

const initialPanelState = (): PanelState => ({
  tagText: '',
  inspection: null,
  plan: null,
  assetChangeCount: null,
  serverTags: null,
  tagsError: null,
  localTagStatus: null,
  storedUser: null,
  showFiles: false,
  inspecting: false,
  panelError: null,
  subTab: 'publish',
  selectedPath: null,
  trunkText: '',
  sourceText: '',
  diffNotice: null,
  diffNote: null,
  diffLoading: false,
  inspectionPending: false,
  inspectedFor: null,
  planSource: null,
});

const NO_DIFF = { trunkText: '', sourceText: '', diffNotice: null, diffNote: null } as const;

const planHolds = (plan: SyncPlan, path: string) =>
  plan.added.includes(path) || plan.modified.includes(path) || plan.deleted.includes(path);

export interface PanelDeps {
  bridge: WpBridge;
  publisher: Publisher;
}

export function createPanelStore(deps: PanelDeps, firstInputs: PanelInputs) {
  const { bridge, publisher } = deps;
  let inputs = firstInputs;
  let state = initialPanelState();
  let view: PanelView;
  let alive = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const listeners = new Set<() => void>();
  // Newest request of each kind; answers to older ones are dropped.
  const requests = { inspect: 0, tags: 0, localTag: 0, user: 0, diff: 0 };
  let unsubscribePublisher: (() => void) | null = null;

  const pluginRoot = () => pluginRootOf(inputs.wcUrl);
  const tag = () => state.tagText.trim();

  function rebuild(): void {
    const root = pluginRoot();
    const t = tag();
    const { publishing, log } = publisher.getState();
    view = {
      ...state,
      inputs,
      pluginRoot: root,
      tag: t,
      trunkPath: trunkPathOf(inputs.wc),
      assetsPath: assetsPathOf(inputs.wc),
      publishing,
      publishLog: log,
      canPublish: canPublish({ ...state, pluginRoot: root, wc: inputs.wc, source: inputs.source, tag: t, publishing }),
    };
  }
  rebuild();

  function emit(): void {
    rebuild();
    listeners.forEach((l) => l());
  }
  function set(patch: Partial<PanelState>): void {
    if (!alive) return;
    state = { ...state, ...patch };
    emit();
  }

  // A new plan keeps the selection only when it still lists the selected path.
  function applyPlan(plan: SyncPlan, source: string): void {
    const keep = state.selectedPath !== null && planHolds(plan, state.selectedPath);
    if (!keep) requests.diff++;
    set({
      plan,
      planSource: source,
      ...(keep ? {} : { selectedPath: null, ...NO_DIFF, diffLoading: false }),
    });
  }

  function clearInspection(): void {
    requests.diff++;
    set({
      inspection: null,
      plan: null,
      planSource: null,
      inspectedFor: null,
      selectedPath: null,
      ...NO_DIFF,
      diffLoading: false,
      assetChangeCount: null,
    });
  }

  async function inspect(): Promise<void> {
    const request = ++requests.inspect;
    const current = () => alive && request === requests.inspect;
    const source = inputs.source;
    const wc = inputs.wc;
    const root = pluginRoot();
    const t = tag();
    if (source === '') {
      clearInspection();
      set({ inspecting: false });
      return;
    }
    set({ inspecting: true, panelError: null });
    try {
      const inspection = await bridge.wp_inspect(source, assetsPathOf(wc), t);
      if (!current()) return;
      set({ inspection, inspectedFor: null });
      // The default tag only fills a field that is still empty: a tag typed while this
      // inspection ran is the user's and stays.
      if (t === '' && tag() === '' && inspection.header_version !== '') setTagText(inspection.header_version);
      const plan = await bridge.wp_sync_plan(source, trunkPathOf(wc));
      if (!current()) return;
      applyPlan(plan, source);
      let count: number | null = null;
      try {
        count = (await bridge.svn_status(assetsPathOf(wc))).length;
      } catch {
        count = null;
      }
      if (!current()) return;
      set({ assetChangeCount: count, inspectedFor: { wc, pluginRoot: root, source, tag: t } });
    } catch (failure) {
      if (!current()) return;
      clearInspection();
      set({ panelError: errorText(failure) });
    } finally {
      if (current()) set({ inspecting: false });
    }
  }

  function scheduleInspection(): void {
    if (timer !== null) clearTimeout(timer);
    set({ inspectionPending: true });
    timer = setTimeout(() => {
      timer = null;
      set({ inspectionPending: false });
      void inspect();
    }, INSPECTION_PAUSE_MS);
  }

  async function loadServerTags(): Promise<void> {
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
  }

  // State of wc/tags/<tag>: its status entry, "committed" when svn knows the folder and has
  // nothing to say about it, none when the folder is not in the working copy at all.
  async function readLocalTagStatus(): Promise<void> {
    const request = ++requests.localTag;
    const t = tag();
    // The status of the previous tag or working copy is dropped at once: a press before the new
    // answer must not retire a folder of another tag.
    set({ localTagStatus: null });
    if (t === '' || isTagRejected(t)) return;
    const folder = localTagPathOf(inputs.wc, t);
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
  }

  async function readStoredUser(): Promise<void> {
    const root = pluginRoot();
    if (root === null) return;
    const request = ++requests.user;
    let user: string | null = null;
    try {
      const host = new URL(root).hostname;
      const entry = (await bridge.svn_auth_list()).find((e) => realmHost(e.realm) === host);
      if (entry) user = entry.username === '' ? 'sin usuario' : entry.username;
    } catch {
      user = null;
    }
    if (request === requests.user) set({ storedUser: user });
  }

  function setTagText(text: string): void {
    if (text === state.tagText) return;
    set({ tagText: text });
    scheduleInspection();
    void readLocalTagStatus();
  }

  async function selectPlanRow(path: string, list: PlanList): Promise<void> {
    const request = ++requests.diff;
    set({ selectedPath: path, diffLoading: true });
    const trunkFile = `${trunkPathOf(inputs.wc)}/${path}`;
    const sourceFile = `${inputs.source}/${path}`;
    // A side that is not there or cannot be read is empty; a binary or too large one is a notice.
    const read = (file: string) => bridge.read_file(file).catch(() => null);
    const [trunkSide, sourceSide] = await Promise.all([
      list === 'added' ? Promise.resolve(null) : read(trunkFile),
      list === 'deleted' ? Promise.resolve(null) : read(sourceFile),
    ]);
    if (request !== requests.diff) return;
    const sides = fileDiffSides(trunkSide, sourceSide);
    set({
      trunkText: sides.oldText,
      sourceText: sides.newText,
      diffNotice: sides.notice,
      diffNote: sides.note,
      diffLoading: false,
    });
  }

  // What a run tells the panel; ignored when the panel now shows another working copy or source.
  const sink: PublishSink = {
    started(run) {
      if (run.wc === inputs.wc) set({ panelError: null });
    },
    serverTagsSeen(run, names) {
      if (run.pluginRoot === pluginRoot()) set({ serverTags: names, tagsError: null });
    },
    localTagRemoved(run) {
      if (run.wc === inputs.wc && run.tag === tag()) set({ localTagStatus: null });
    },
    planReplaced(run, plan) {
      if (run.wc === inputs.wc && run.source === inputs.source) applyPlan(plan, run.source);
    },
    failed(run, text) {
      if (run.wc === inputs.wc) set({ panelError: text });
    },
  };

  return {
    getView: () => view,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // The panel appears: everything starts afresh.
    start(): void {
      if (alive) return;
      alive = true;
      state = initialPanelState();
      for (const key of Object.keys(requests) as (keyof typeof requests)[]) requests[key]++;
      publisher.attach(sink);
      unsubscribePublisher = publisher.subscribe(emit);
      emit();
      void loadServerTags();
      void readLocalTagStatus();
      void readStoredUser();
      scheduleInspection();
    },
    // The panel goes away: a waiting inspection is cancelled and late answers are dropped.
    dispose(): void {
      if (!alive) return;
      alive = false;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      for (const key of Object.keys(requests) as (keyof typeof requests)[]) requests[key]++;
      publisher.detach(sink);
      unsubscribePublisher?.();
      unsubscribePublisher = null;
    },

    setInputs(next: PanelInputs): void {
      const before = inputs;
      inputs = next;
      const rootChanged = pluginRootOf(before.wcUrl) !== pluginRootOf(next.wcUrl);
      emit();
      if (!alive) return;
      // What was inspected belongs to the former folder, working copy or plugin root.
      if (before.source !== next.source || before.wc !== next.wc || rootChanged) scheduleInspection();
      if (rootChanged) void loadServerTags();
      if (before.wc !== next.wc) void readLocalTagStatus();
      if (rootChanged || before.credsVersion !== next.credsVersion) void readStoredUser();
    },

    setTagText,
    // "Revisar": the inspection at once, with the tags listing beside it.
    review(): void {
      void inspect();
      void loadServerTags();
    },
    async chooseSource(): Promise<void> {
      let folder: string | null;
      try {
        folder = await bridge.pickFolder();
      } catch (failure) {
        set({ panelError: errorText(failure) });
        return;
      }
      if (folder !== null) inputs.onSourceChange(folder);
    },
    selectSubTab: (subTab: SubTab) => set({ subTab }),
    toggleFiles: () => set({ showFiles: !state.showFiles }),
    selectPlanRow,
    inspect,

    // The button: refused unless its rule holds now; the run takes its values from this moment.
    async publish(): Promise<boolean> {
      if (!alive || !view.canPublish || view.pluginRoot === null) return false;
      const run: PublishRun = {
        pluginRoot: view.pluginRoot,
        source: inputs.source,
        wc: inputs.wc,
        tag: view.tag,
        localTagStatus: state.localTagStatus,
        onBusy: inputs.onBusy,
        onCredentials: inputs.onCredentials,
      };
      return publisher.publish(run);
    },
  };
}

export type PanelStore = ReturnType<typeof createPanelStore>;
