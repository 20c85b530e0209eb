// One row per annotated line, in the order received: revision, author, line number, content.
import type { BlameLine } from '../../bridge/types';

export const blameRevision = (line: BlameLine) => (line.revision ? `r${line.revision}` : '—');

export function BlameView({ lines, loading }: { lines: BlameLine[]; loading: boolean }) {
  if (loading) return <p className="muted">Cargando blame…</p>;
  if (lines.length === 0) return <p className="muted">Sin contenido.</p>;
  return (
    <div className="blame">
      {lines.map((line, index) => (
        <div className="blame-row" key={index}>
          <span className="blame-rev">{blameRevision(line)}</span>
          <span className="blame-author">{line.author ?? ''}</span>
          <span className="blame-num">{line.line}</span>
          <span className="blame-code">{line.content === '' ? ' ' : line.content}</span>
        </div>
      ))}
    </div>
  );
}
