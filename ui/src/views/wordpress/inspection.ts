// The inspection cycle: the source folder read against trunk and assets for the tag in the field,
// 250 ms after the last change (or at once for "Revisar"), with its sync plan and the count of
// changes in assets. Only the newest inspection's answers count.
import type { PluginInspection, SyncPlan } from '../../bridge/types';
import { errorText } from '../../bridge/ipc';
import type { PanelCell, PanelState } from './panelCell';
import { assetsPathOf, type InspectedFor, trunkPathOf } from './rules';
import type { WpBridge } from './wpBridge';

export const INSPECTION_PAUSE_MS = 250;

export interface InspectionState {
  inspection: PluginInspection | null;
  assetChangeCount: number | null;
  inspecting: boolean;
  // What the shown inspection and plan were made for, and whether an inspection waits to start.
  inspectionPending: boolean;
  inspectedFor: InspectedFor | null;
}

export const NOT_INSPECTED: InspectionState = {
  inspection: null,
  assetChangeCount: null,
  inspecting: false,
  inspectionPending: false,
  inspectedFor: null,
};

export interface InspectionLinks {
  applyPlan(plan: SyncPlan, source: string): void;
  // Drops the plan and its diff; answers the patch that clears them.
  dropPlan(): Partial<PanelState>;
  // Puts the plugin's version in the tag field.
  fillTag(text: string): void;
}

export function createInspection(cell: PanelCell, bridge: WpBridge, links: InspectionLinks) {
  const { set, inputs, pluginRoot, tag, alive } = cell;
  let request = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;

  function clearInspection(): void {
    set({ ...links.dropPlan(), inspection: null, inspectedFor: null, assetChangeCount: null });
  }

  async function inspect(): Promise<void> {
    const mine = ++request;
    const current = () => alive() && mine === request;
    const { source, wc } = inputs();
    const root = pluginRoot();
    const t = tag();
    if (source === '') {
      clearInspection();
      set({ inspecting: false });
      return;
    }
    set({ inspecting: true, panelError: null, serverChanges: null });
    try {
      const inspection = await bridge.wp_inspect(source, assetsPathOf(wc), t);
      if (!current()) return;
      set({ inspection, inspectedFor: null });
      // The default tag only fills a field that is still empty: a tag typed while this
      // inspection ran is the user's and stays.
      if (t === '' && tag() === '' && inspection.header_version !== '') links.fillTag(inspection.header_version);
      const plan = await bridge.wp_sync_plan(source, trunkPathOf(wc));
      if (!current()) return;
      links.applyPlan(plan, source);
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

  // The count of local changes under assets, read again (after a run's commits).
  async function readAssetCount(): Promise<void> {
    const { wc } = inputs();
    let count: number | null;
    try {
      count = (await bridge.svn_status(assetsPathOf(wc))).length;
    } catch {
      count = null;
    }
    if (alive() && inputs().wc === wc && cell.get().inspection !== null) set({ assetChangeCount: count });
  }

  return {
    inspect,
    readAssetCount,
    scheduleInspection(): void {
      if (timer !== null) clearTimeout(timer);
      set({ inspectionPending: true });
      timer = setTimeout(() => {
        timer = null;
        set({ inspectionPending: false });
        void inspect();
      }, INSPECTION_PAUSE_MS);
    },
    // The panel goes away: the waiting inspection is cancelled and late answers are dropped.
    forget(): void {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      request++;
    },
  };
}
