// A list that draws only the rows in view (see rowWindow.ts): a box (class "list-scroll") scrolls
// the list, and the rows not drawn are stood in for by the room above and below the drawn ones,
// which the style sheet adds to the list's padding from --rows-above and --rows-below. The drawn band moves only when the
// range of rows changes, not on every scrolled pixel.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { sameRange, spacers, visibleRows, type RowLayout } from './rowWindow';

export interface WindowedListProps {
  className: string;
  layout: RowLayout;
  // One row element (with its key); called only for the rows drawn.
  renderRow(index: number): ReactNode;
  // Rows drawn beyond each edge of the visible band, at least.
  overscan?: number;
}

// The drawn range moves in steps of this many rows (see visibleRows).
const RANGE_STEP = 10;
const NO_ROWS = { start: 0, end: 0 };

interface Viewport {
  top: number;
  height: number;
}

export function WindowedList({ className, layout, renderRow, overscan = 6 }: WindowedListProps) {
  const box = useRef<HTMLDivElement>(null);
  // Null until the box is measured, which the layout effect below does before the first paint: the
  // first pass draws no row, so a long list's first frame makes only the rows that fit, not a guess.
  const [view, setView] = useState<Viewport | null>(null);

  const follow = useCallback(() => {
    const element = box.current;
    if (!element) return;
    const next = { top: element.scrollTop, height: element.clientHeight };
    setView((old) =>
      old !== null &&
      sameRange(
        visibleRows(layout, old.top, old.height, overscan, RANGE_STEP),
        visibleRows(layout, next.top, next.height, overscan, RANGE_STEP),
      )
        ? old
        : next,
    );
  }, [layout, overscan]);

  // The browser fires scroll events just before it draws a frame: the new band is drawn at once,
  // so that frame already shows its rows.
  const scrolled = useCallback(() => flushSync(follow), [follow]);
  // A new list (or the first draw) reads the box at once, before the browser paints.
  useLayoutEffect(follow, [follow]);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(follow);
    observer.observe(element);
    return () => observer.disconnect();
  }, [follow]);

  const range = view ? visibleRows(layout, view.top, view.height, overscan, RANGE_STEP) : NO_ROWS;
  const { above, below } = spacers(layout, range);
  const drawn: ReactNode[] = [];
  for (let index = range.start; index < range.end; index++) drawn.push(renderRow(index));
  const room = { '--rows-above': `${above}px`, '--rows-below': `${below}px` } as CSSProperties;
  return (
    <div className="list-scroll" ref={box} onScroll={scrolled}>
      <ul className={className} style={room}>
        {drawn}
      </ul>
    </div>
  );
}
