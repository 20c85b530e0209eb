// Rows of the trunk changes list: added, then modified, then deleted, each in the plan's order.
import type { SyncPlan } from '../../bridge/types';
import type { PlanList } from './planDiff';

export interface PlanRow {
  path: string;
  list: PlanList;
  letter: string;
  badgeClass: string;
  tooltip: string;
}

const LOOK: Readonly<Record<PlanList, Omit<PlanRow, 'path' | 'list'>>> = {
  added: { letter: 'A', badgeClass: 's-add', tooltip: 'nuevo en el origen' },
  modified: { letter: 'M', badgeClass: 's-mod', tooltip: 'distinto en el origen' },
  deleted: { letter: 'D', badgeClass: 's-del', tooltip: 'ya no está en el origen' },
};

// Every row's height in px; the status list's rules in app.css give rows this height.
export const PLAN_ROW_HEIGHT = 24;

export function planRows(plan: SyncPlan): PlanRow[] {
  return (['added', 'modified', 'deleted'] as const).flatMap((list) =>
    plan[list].map((path) => ({ path, list, ...LOOK[list] })),
  );
}
