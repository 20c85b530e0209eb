// The History tab: the comparison bar over the list of the newest revisions. The main view owns the
// entries, the two fields and the handlers; this only draws them.
import type { LogEntry } from '../../bridge/types';
import { RevisionList } from '../../components/revisions/RevisionList';

export interface HistoryViewProps {
  entries: LogEntry[];
  loading: boolean;
  rangeFrom: string;
  rangeTo: string;
  canCompare: boolean;
  onRangeFrom(text: string): void;
  onRangeTo(text: string): void;
  onCompare(): void;
  onSelectRevision(revision: string): void;
}

export function HistoryView(props: HistoryViewProps) {
  return (
    <div className="history">
      <div className="range-diff">
        <span className="muted">Comparar revisiones:</span>
        <input placeholder="r desde" value={props.rangeFrom} onChange={(e) => props.onRangeFrom(e.target.value)} />
        <span className="muted">→</span>
        <input placeholder="r hasta" value={props.rangeTo} onChange={(e) => props.onRangeTo(e.target.value)} />
        <button disabled={!props.canCompare} onClick={props.onCompare}>
          Comparar
        </button>
      </div>
      <RevisionList entries={props.entries} loading={props.loading} onSelect={props.onSelectRevision} />
    </div>
  );
}
