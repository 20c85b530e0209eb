// The "Cambios" sub-tab: what the next publish would add to, change in or delete from trunk, and
// the diff of one chosen file (trunk on the left, the source folder on the right). A vendor folder
// makes thousands of rows: only those in view are drawn, made once per plan, and a click redraws
// the two rows whose mark changes.
import { memo, useLayoutEffect, useMemo, useRef } from 'react';
import type { SyncPlan } from '../../bridge/types';
import { rowLayout } from '../../components/windowed/rowWindow';
import { WindowedList } from '../../components/windowed/WindowedList';
import { FileDiffView } from '../../components/diff/FileDiffView';
import type { PlanList } from './planDiff';
import { PLAN_ROW_HEIGHT, planRows, type PlanRow } from './trunkChanges';

export interface TrunkChangesViewProps {
  plan: SyncPlan | null;
  selectedPath: string | null;
  trunkText: string;
  sourceText: string;
  diffNotice?: string | null;
  diffNote?: string | null;
  diffLoading: boolean;
  onSelect(path: string, list: PlanList): void;
}

type Select = (row: PlanRow) => void;

const PlanItem = memo(function PlanItem({ row, active, onSelect, index, count }: { row: PlanRow; active: boolean; onSelect: Select; index: number; count: number }) {
  return (
    <li className={active ? 'active' : undefined} aria-posinset={index + 1} aria-setsize={count} onClick={() => onSelect(row)}>
      <span className={`badge ${row.badgeClass}`} title={row.tooltip}>
        {row.letter}
      </span>
      <span className="path">{row.path}</span>
    </li>
  );
});

export function TrunkChangesView(props: TrunkChangesViewProps) {
  const { plan } = props;
  const latest = useRef(props.onSelect);
  useLayoutEffect(() => {
    latest.current = props.onSelect;
  });
  const select = useMemo<Select>(() => (row) => latest.current(row.path, row.list), []);
  const rows = useMemo(() => (plan === null ? [] : planRows(plan)), [plan]);
  const layout = useMemo(() => rowLayout(rows.length, () => PLAN_ROW_HEIGHT), [rows]);
  return (
    <div className="split">
      <div className="left">
        {plan === null ? (
          <p className="muted">Dale a Revisar para calcular los cambios.</p>
        ) : rows.length === 0 ? (
          <p className="muted">trunk ya está al día.</p>
        ) : (
          <WindowedList
            className="status-list"
            layout={layout}
            renderRow={(index) => {
              const row = rows[index];
              return (
                <PlanItem
                  key={`${row.list}:${row.path}`}
                  row={row}
                  active={row.path === props.selectedPath}
                  onSelect={select}
                  index={index}
                  count={rows.length}
                />
              );
            }}
          />
        )}
      </div>
      <div className="right">
        <FileDiffView
          path={props.selectedPath}
          oldText={props.trunkText}
          newText={props.sourceText}
          notice={props.diffNotice}
          note={props.diffNote}
          loading={props.diffLoading}
        />
      </div>
    </div>
  );
}
