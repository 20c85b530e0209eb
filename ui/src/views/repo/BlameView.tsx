// One row per annotated line, in the order received: revision, author, line number, content.
// Only the lines in view are drawn (WindowedList), so a blame of many thousand lines opens and
// scrolls as fast as a short one.
import { useMemo } from 'react';
import type { BlameLine } from '../../bridge/types';
import { WindowedList } from '../../components/windowed/WindowedList';
import { rowLayout } from '../../components/windowed/rowWindow';

export const blameRevision = (line: BlameLine) => (line.revision ? `r${line.revision}` : '—');

// A blame row's height in px; `.blame-row` in app.css gives rows this height.
export const BLAME_ROW_HEIGHT = 18;

export function BlameView({ lines, loading }: { lines: BlameLine[]; loading: boolean }) {
  const layout = useMemo(() => rowLayout(lines.length, () => BLAME_ROW_HEIGHT), [lines]);
  if (loading) return <p className="muted">Cargando blame…</p>;
  if (lines.length === 0) return <p className="muted">Sin contenido.</p>;
  const renderRow = (index: number) => {
    const line = lines[index];
    return (
      <li className="blame-row" key={index}>
        <span className="blame-rev">{blameRevision(line)}</span>
        <span className="blame-author">{line.author ?? ''}</span>
        <span className="blame-num">{line.line}</span>
        <span className="blame-code">{line.content === '' ? ' ' : line.content}</span>
      </li>
    );
  };
  return <WindowedList className="blame" layout={layout} renderRow={renderRow} />;
}
