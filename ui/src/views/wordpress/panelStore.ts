// The release panel's state and readings: the inspection cycle (with its 250 ms pause), the tags
// on the server, the local tag folder, the stored user and the trunk changes view's diff. Created
// when the WordPress tab is shown, disposed when it is left; the publish run itself belongs to the
// publisher, which outlives the panel.
//
// This file wires the parts together over the shared cell (panelCell.ts): inspection, tagReadings,
// planDiff and panelPublish; the tag field, the source folder and the sub-tabs are its own.
import { errorText } from '../../bridge/ipc';
import { createInspection } from './inspection';
import { createPanelCell, type PanelInputs, type SubTab } from './panelCell';
import { createPanelPublish } from './panelPublish';
import { createPlanDiff } from './planDiff';
import type { Publisher } from './publish';
import { pluginRootOf } from './rules';
import { createTagReadings } from './tagReadings';
import type { WpBridge } from './wpBridge';

export { INSPECTION_PAUSE_MS } from './inspection';
export type { PanelInputs, PanelState, PanelView, SubTab } from './panelCell';
export type { PlanList } from './planDiff';

export interface PanelDeps {
  bridge: WpBridge;
  publisher: Publisher;
}

export function createPanelStore(deps: PanelDeps, firstInputs: PanelInputs) {
  const { bridge, publisher } = deps;
  const cell = createPanelCell(publisher, firstInputs);
  const { get, set, emit, inputs, alive } = cell;
  let unsubscribePublisher: (() => void) | null = null;

  const planDiff = createPlanDiff(cell, bridge);
  const readings = createTagReadings(cell, bridge);
  const inspection = createInspection(cell, bridge, {
    applyPlan: planDiff.applyPlan,
    dropPlan: planDiff.drop,
    fillTag: (text) => setTagText(text),
  });
  const publishing = createPanelPublish(cell, publisher, planDiff.applyPlan, inspection.readAssetCount);

  function setTagText(text: string): void {
    if (text === get().tagText) return;
    set({ tagText: text });
    inspection.scheduleInspection();
    void readings.readLocalTagStatus();
  }

  // Answers on their way (and a waiting inspection) are dropped.
  function forgetRequests(): void {
    inspection.forget();
    readings.forget();
    planDiff.forget();
  }

  return {
    getView: cell.getView,
    subscribe: cell.subscribe,

    // The panel appears: everything starts afresh.
    start(): void {
      if (alive()) return;
      cell.show();
      forgetRequests();
      publisher.attach(publishing.sink);
      unsubscribePublisher = publisher.subscribe(emit);
      emit();
      void readings.loadServerTags();
      void readings.readLocalTagStatus();
      void readings.readStoredUser();
      inspection.scheduleInspection();
    },
    // The panel goes away: a waiting inspection is cancelled and late answers are dropped.
    dispose(): void {
      if (!alive()) return;
      cell.hide();
      forgetRequests();
      publisher.detach(publishing.sink);
      unsubscribePublisher?.();
      unsubscribePublisher = null;
    },

    setInputs(next: PanelInputs): void {
      const before = inputs();
      const rootChanged = pluginRootOf(before.wcUrl) !== pluginRootOf(next.wcUrl);
      cell.setInputs(next);
      if (!alive()) return;
      // What was inspected belongs to the former folder, working copy or plugin root.
      if (before.source !== next.source || before.wc !== next.wc || rootChanged) inspection.scheduleInspection();
      if (rootChanged) void readings.loadServerTags();
      if (before.wc !== next.wc) void readings.readLocalTagStatus();
      if (rootChanged || before.credsVersion !== next.credsVersion) void readings.readStoredUser();
    },

    setTagText,
    // "Revisar": the inspection at once, with the tags listing beside it.
    review(): void {
      void inspection.inspect();
      void readings.loadServerTags();
    },
    async chooseSource(): Promise<void> {
      let folder: string | null;
      try {
        folder = await bridge.pickFolder();
      } catch (failure) {
        set({ panelError: errorText(failure) });
        return;
      }
      if (folder !== null) inputs().onSourceChange(folder);
    },
    selectSubTab: (subTab: SubTab) => set({ subTab }),
    toggleFiles: () => set({ showFiles: !get().showFiles }),
    selectPlanRow: planDiff.selectPlanRow,
    inspect: inspection.inspect,
    publish: publishing.publish,
  };
}

export type PanelStore = ReturnType<typeof createPanelStore>;
