// The sync plan (what the source adds to, changes in and deletes from trunk) and the trunk changes
// view's diff of the selected row: the trunk file against the source file.
import type { SyncPlan } from '../../bridge/types';
import { fileDiffSides } from '../../app/diffSides';
import type { PanelCell } from './panelCell';
import { trunkPathOf } from './rules';
import type { WpBridge } from './wpBridge';

export type PlanList = 'added' | 'modified' | 'deleted';

export interface PlanDiffState {
  plan: SyncPlan | null;
  // The source the shown plan was made for.
  planSource: string | null;
  selectedPath: string | null;
  trunkText: string;
  sourceText: string;
  // In the diff's place when a side cannot be shown as text; the header's note on an encoding.
  diffNotice: string | null;
  diffNote: string | null;
  diffLoading: boolean;
}

const NO_DIFF = { trunkText: '', sourceText: '', diffNotice: null, diffNote: null } as const;

export const NO_PLAN: PlanDiffState = {
  plan: null,
  planSource: null,
  selectedPath: null,
  ...NO_DIFF,
  diffLoading: false,
};

const planHolds = (plan: SyncPlan, path: string) =>
  plan.added.includes(path) || plan.modified.includes(path) || plan.deleted.includes(path);

export function createPlanDiff({ get, set, inputs }: PanelCell, bridge: WpBridge) {
  // Newest diff request; answers to older ones are dropped.
  let request = 0;
  return {
    // A new plan keeps the selection only when it still lists the selected path.
    applyPlan(plan: SyncPlan, source: string): void {
      const { selectedPath } = get();
      const keep = selectedPath !== null && planHolds(plan, selectedPath);
      if (!keep) request++;
      set({
        plan,
        planSource: source,
        ...(keep ? {} : { selectedPath: null, ...NO_DIFF, diffLoading: false }),
      });
    },
    // Drops the plan, the selection and any diff on its way; the caller sets the patch with its own.
    drop(): PlanDiffState {
      request++;
      return NO_PLAN;
    },
    forget(): void {
      request++;
    },
    async selectPlanRow(path: string, list: PlanList): Promise<void> {
      const mine = ++request;
      set({ selectedPath: path, diffLoading: true });
      const trunkFile = `${trunkPathOf(inputs().wc)}/${path}`;
      const sourceFile = `${inputs().source}/${path}`;
      // A side that is not there or cannot be read is empty; a binary or too large one is a notice.
      const read = (file: string) => bridge.read_file(file).catch(() => null);
      const [trunkSide, sourceSide] = await Promise.all([
        list === 'added' ? Promise.resolve(null) : read(trunkFile),
        list === 'deleted' ? Promise.resolve(null) : read(sourceFile),
      ]);
      if (mine !== request) return;
      const sides = fileDiffSides(trunkSide, sourceSide);
      set({
        trunkText: sides.oldText,
        sourceText: sides.newText,
        diffNotice: sides.notice,
        diffNote: sides.note,
        diffLoading: false,
      });
    },
  };
}
