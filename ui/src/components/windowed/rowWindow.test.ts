import { describe, expect, it } from 'vitest';
import { rowAt, rowLayout, sameRange, spacers, totalHeight, visibleRows } from './rowWindow';

// A master row of 26, a group row of 34, then item rows of 24: tops 0, 26, 60, 84, 108, ...
const heights = (i: number) => (i === 0 ? 26 : i === 1 ? 34 : 24);
const list = rowLayout(1002, heights);

describe('row layout', () => {
  it('adds the heights once: tops and the whole height', () => {
    expect([...list.tops.slice(0, 5)]).toEqual([0, 26, 60, 84, 108]);
    expect(totalHeight(list)).toBe(26 + 34 + 1000 * 24);
    expect(totalHeight(rowLayout(0, heights))).toBe(0);
  });

  it.each([
    [-50, 0],
    [0, 0],
    [25.9, 0],
    [26, 1],
    [59, 1],
    [60, 2],
    [83.5, 2],
    [84, 3],
    [24060 - 1, 1001],
    [1e9, 1001],
  ])('the row under y = %d is %d', (y, row) => {
    expect(rowAt(list, y)).toBe(row);
  });
});

describe('visible rows', () => {
  it.each([
    // top, height, overscan → start, end
    [0, 100, 0, 0, 4], // 0..99 meets rows 0 (0-26), 1 (26-60), 2 (60-84) and 3 (84-108)
    [0, 108, 0, 0, 4],
    [0, 109, 0, 0, 5], // row 4 starts at 108
    [0, 100, 8, 0, 12],
    [60, 48, 0, 2, 4],
    [61, 48, 0, 2, 5],
    [12000, 600, 3, 499 - 3, 525 + 3], // rows 499 (top 12036 - 24) to 524,
    [24060 - 600, 600, 8, 1002 - 25 - 8, 1002], // the bottom: the last row drawn, nothing past it
    [1e6, 600, 8, 1001 - 8, 1002], // scrolled past the end (a shorter list came): the last rows
    [0, 0, 0, 0, 1], // an unmeasured or hidden box still draws the first row
  ])('scrolled to %d with %d px in view and %d spare → rows %d..%d', (top, height, overscan, start, end) => {
    expect(visibleRows(list, top, height, overscan)).toEqual({ start, end });
  });

  it.each([
    // top, height → start, end with 6 spare rows in steps of 10
    [0, 600, 0, 40], // rows 0..26 meet the band, +6 → 33, up to 40
    [24, 600, 0, 40],
    [84 + 10 * 24, 600, 0, 50], // first row 13 - 6 = 7 → 0; last row 37 + 1 + 6 = 44 → 50
    [84 + 16 * 24, 600, 10, 50], // first row 19 - 6 = 13 → 10; last row 43 + 1 + 6 = 50
    [24060 - 600, 600, 970, 1002],
  ])('in steps of ten rows: scrolled to %d with %d px in view → rows %d..%d', (top, height, start, end) => {
    expect(visibleRows(list, top, height, 6, 10)).toEqual({ start, end });
  });

  it('in steps, a slow scroll over ten rows moves each edge of the range once', () => {
    const ranges = (step: number) => {
      const seen = new Set<string>();
      for (let top = 2400; top < 2400 + 10 * 24; top += 4) seen.add(JSON.stringify(visibleRows(list, top, 600, 6, step)));
      return seen.size;
    };
    expect(ranges(1)).toBeGreaterThanOrEqual(10);
    expect(ranges(10)).toBeLessThanOrEqual(3);
  });

  it('an empty list draws nothing', () => {
    expect(visibleRows(rowLayout(0, heights), 0, 600, 8)).toEqual({ start: 0, end: 0 });
  });

  it('the room above and below and the drawn rows make the whole height, wherever the band is', () => {
    for (const top of [0, 37, 5000, 12345.5, 24000]) {
      const range = visibleRows(list, top, 640, 8);
      const { above, below } = spacers(list, range);
      let drawn = 0;
      for (let i = range.start; i < range.end; i++) drawn += heights(i);
      expect(above + drawn + below).toBe(totalHeight(list));
      expect(range.end - range.start).toBeLessThanOrEqual(Math.ceil(640 / 24) + 1 + 16);
    }
  });

  it('a scroll within one row keeps the range', () => {
    expect(sameRange(visibleRows(list, 1000, 600, 8), visibleRows(list, 1010, 600, 8))).toBe(true);
    expect(sameRange(visibleRows(list, 1000, 600, 8), visibleRows(list, 1030, 600, 8))).toBe(false);
  });
});
