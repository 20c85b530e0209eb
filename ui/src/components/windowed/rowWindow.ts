// Which rows of a long list are drawn. Rows have fixed heights, so the top edge of every row is
// known from the rows before it (computed once per list); the rows drawn are those that meet the
// visible band of the scrolled box, plus a margin of rows above and below it so that the keyboard
// can move onto the next row before the band follows, found by binary search over the tops.

export interface RowLayout {
  // tops[i] is the top edge of row i; tops[count] is the height of all rows together.
  readonly tops: Float64Array;
  readonly count: number;
}

// Rows start..end-1 are drawn.
export interface RowRange {
  readonly start: number;
  readonly end: number;
}

export function rowLayout(count: number, heightOf: (index: number) => number): RowLayout {
  const tops = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) tops[i + 1] = tops[i] + heightOf(i);
  return { tops, count };
}

export const totalHeight = (layout: RowLayout) => layout.tops[layout.count];

// The row under `y` (0 for anything above the list, the last row for anything below it).
export function rowAt(layout: RowLayout, y: number): number {
  if (layout.count === 0) return 0;
  let low = 0;
  let high = layout.count - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (layout.tops[mid] <= y) low = mid;
    else high = mid - 1;
  }
  return low;
}

// `top` is the box's scroll offset measured from the first row's top edge, `height` its visible
// height. The range's edges move in whole steps of `step` rows, so that a slow scroll changes the
// rows drawn only every `step` rows instead of at every row.
export function visibleRows(layout: RowLayout, top: number, height: number, overscan: number, step = 1): RowRange {
  if (layout.count === 0) return { start: 0, end: 0 };
  const first = rowAt(layout, Math.max(0, top)) - overscan;
  const last = rowAt(layout, Math.max(0, top + Math.max(0, height) - 1)) + 1 + overscan;
  return {
    start: Math.max(0, Math.floor(first / step) * step),
    end: Math.min(layout.count, Math.ceil(last / step) * step),
  };
}

export const sameRange = (a: RowRange, b: RowRange) => a.start === b.start && a.end === b.end;

// The room left for the rows that are not drawn, above and below the drawn ones.
export function spacers(layout: RowLayout, range: RowRange): { above: number; below: number } {
  return { above: layout.tops[range.start], below: totalHeight(layout) - layout.tops[range.end] };
}
