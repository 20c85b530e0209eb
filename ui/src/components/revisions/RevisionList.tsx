// A list of revisions, newest first as given. With an action each item opens that revision's
// changes; without one (the file dialog's Log tab) the items ignore clicks.
import type { LogEntry } from '../../bridge/types';
import { authorText, formatLogDate, messageText } from './logFormat';

export function RevisionList({
  entries,
  loading,
  onSelect,
}: {
  entries: LogEntry[];
  loading: boolean;
  onSelect?: (revision: string) => void;
}) {
  if (loading) return <p className="muted">Cargando historial…</p>;
  if (entries.length === 0) return <p className="muted">Sin revisiones.</p>;
  return (
    <ul className="log-list">
      {entries.map((entry, index) => {
        const message = messageText(entry);
        return (
          <li
            key={`${entry.revision}-${index}`}
            className={onSelect ? 'clickable' : undefined}
            title={onSelect ? 'Ver cambios de esta revisión' : undefined}
            onClick={onSelect ? () => onSelect(entry.revision) : undefined}
          >
            <div className="log-head">
              <span className="rev">r{entry.revision}</span>
              <span className="author">{authorText(entry)}</span>
              <span className="date">{formatLogDate(entry.date)}</span>
            </div>
            <div className="log-msg">{message ?? <em>(sin mensaje)</em>}</div>
          </li>
        );
      })}
    </ul>
  );
}
