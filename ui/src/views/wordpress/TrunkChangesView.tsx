// The "Cambios" sub-tab: what the next publish would add to, change in or delete from trunk, and
// the diff of one chosen file (trunk on the left, the source folder on the right).
import type { SyncPlan } from '../../bridge/types';
import { FileDiffView } from '../diff/FileDiffView';
import type { PlanList } from './panelStore';
import { planRows } from './trunkChanges';

export interface TrunkChangesViewProps {
  plan: SyncPlan | null;
  selectedPath: string | null;
  trunkText: string;
  sourceText: string;
  diffLoading: boolean;
  onSelect(path: string, list: PlanList): void;
}

export function TrunkChangesView(props: TrunkChangesViewProps) {
  const { plan } = props;
  const rows = plan === null ? [] : planRows(plan);
  return (
    <div className="split">
      <div className="left">
        {plan === null ? (
          <p className="muted">Dale a Revisar para calcular los cambios.</p>
        ) : rows.length === 0 ? (
          <p className="muted">trunk ya está al día.</p>
        ) : (
          <ul className="status-list">
            {rows.map((row) => (
              <li
                key={`${row.list}:${row.path}`}
                className={row.path === props.selectedPath ? 'active' : undefined}
                onClick={() => props.onSelect(row.path, row.list)}
              >
                <span className={`badge ${row.badgeClass}`} title={row.tooltip}>
                  {row.letter}
                </span>
                <span className="path">{row.path}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="right">
        <FileDiffView
          path={props.selectedPath}
          oldText={props.trunkText}
          newText={props.sourceText}
          loading={props.diffLoading}
        />
      </div>
    </div>
  );
}
