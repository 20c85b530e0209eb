// The release panel's state record, made of its parts' slices, and the cell they share: the
// inputs the main view hands in, the view React draws (the state with its derived readings and
// the publisher's run), and the rule that nothing changes while the panel is not shown.
import { createStore } from '../../app/createStore';
import type { InspectionState } from './inspection';
import type { PlanDiffState } from './planDiff';
import type { Publisher } from './publish';
import { assetsPathOf, canPublish, pluginRootOf, trunkPathOf } from './rules';
import type { TagReadingsState } from './tagReadings';
import { NOT_INSPECTED } from './inspection';
import { NO_PLAN } from './planDiff';
import { NO_TAG_READINGS } from './tagReadings';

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

export interface PanelState extends InspectionState, TagReadingsState, PlanDiffState {
  tagText: string;
  showFiles: boolean;
  panelError: string | null;
  subTab: SubTab;
  // What the last run found on the server's trunk that the working copy lacks (relative paths).
  serverChanges: string[] | null;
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
  ...NOT_INSPECTED,
  ...NO_TAG_READINGS,
  showFiles: false,
  panelError: null,
  subTab: 'publish',
  serverChanges: null,
  ...NO_PLAN,
});

export type PanelCell = ReturnType<typeof createPanelCell>;

export function createPanelCell(publisher: Publisher, firstInputs: PanelInputs) {
  let inputs = firstInputs;
  let state = initialPanelState();
  let alive = false;

  const pluginRoot = () => pluginRootOf(inputs.wcUrl);
  const tag = () => state.tagText.trim();

  // What the panel draws: its own state with the inputs, the publisher's run and what follows.
  function viewOf(): PanelView {
    const root = pluginRoot();
    const t = tag();
    const { publishing, log } = publisher.getState();
    return {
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
  const view = createStore(viewOf());

  function emit(): void {
    view.setState(() => viewOf());
  }

  return {
    get: () => state,
    // Ignored while the panel is not shown: a late answer changes nothing.
    set(patch: Partial<PanelState>): void {
      if (!alive) return;
      state = { ...state, ...patch };
      emit();
    },
    emit,
    getView: view.getState,
    subscribe: view.subscribe,
    inputs: () => inputs,
    setInputs(next: PanelInputs): void {
      inputs = next;
      emit();
    },
    pluginRoot,
    // The tag field's text, trimmed.
    tag,
    alive: () => alive,
    // The panel appears with everything afresh, or goes away.
    show(): void {
      alive = true;
      state = initialPanelState();
    },
    hide(): void {
      alive = false;
    },
  };
}
