// The panel's side of a publish run: the press (refused unless the rule holds now; the run takes
// its values from this moment) and what a run tells the panel while it goes.
import type { SyncPlan } from '../../bridge/types';
import type { PanelCell } from './panelCell';
import type { Publisher, PublishRun, PublishSink } from './publish';

export function createPanelPublish(
  { get, set, inputs, pluginRoot, tag, alive, getView }: PanelCell,
  publisher: Publisher,
  applyPlan: (plan: SyncPlan, source: string) => void,
  readAssetCount: () => Promise<void>,
) {
  // What a run tells the panel; ignored when the panel now shows another working copy or source.
  const sink: PublishSink = {
    started(run) {
      if (run.wc === inputs().wc) set({ panelError: null, serverChanges: null });
    },
    serverChanged(run, paths) {
      if (run.wc === inputs().wc) set({ serverChanges: paths });
    },
    // The run's commits change the count of local changes under assets.
    finished(run) {
      if (run.wc === inputs().wc) void readAssetCount();
    },
    serverTagsSeen(run, names) {
      if (run.pluginRoot === pluginRoot()) set({ serverTags: names, tagsError: null });
    },
    localTagRemoved(run) {
      if (run.wc === inputs().wc && run.tag === tag()) set({ localTagStatus: null });
    },
    planReplaced(run, plan) {
      if (run.wc === inputs().wc && run.source === inputs().source) applyPlan(plan, run.source);
    },
    failed(run, text) {
      if (run.wc === inputs().wc) set({ panelError: text });
    },
  };

  return {
    sink,
    // The button: refused unless its rule holds now; the run takes its values from this moment.
    async publish(): Promise<boolean> {
      const view = getView();
      if (!alive() || !view.canPublish || view.pluginRoot === null) return false;
      const { source, wc, onBusy, onCredentials } = inputs();
      const run: PublishRun = {
        pluginRoot: view.pluginRoot,
        source,
        wc,
        tag: view.tag,
        localTagStatus: get().localTagStatus,
        onBusy,
        onCredentials,
      };
      return publisher.publish(run);
    },
  };
}
