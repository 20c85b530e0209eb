import { describe, expect, it } from 'vitest';
import { createProgressTracker, progressPercent } from './progress';

describe('progressPercent', () => {
  it.each([
    [0, 200, 0],
    [57, 200, 29], // 28.5 rounds up (floating point would say 28.499999999999996)
    [1, 8, 13], // 12.5 rounds up
    [1, 3, 33],
    [2, 3, 67],
    [199, 200, 100], // 99.5 rounds up
    [397, 400, 99], // 99.25
    [200, 200, 100],
    [300, 200, 100], // more than announced: never above 100
    [5, 1_000_000_000, 0],
    [536_870_911, 536_870_912, 100],
  ])('%d of %d bytes is %d %%', (received, total, percent) => {
    expect(progressPercent(received, total)).toBe(percent);
  });
});

describe('download events', () => {
  const run = (events: unknown[]) => {
    const tracker = createProgressTracker();
    return events.map((e) => tracker.apply(e));
  };
  const started = (contentLength: number | null | undefined) => ({
    event: 'Started',
    data: contentLength === undefined ? {} : { contentLength },
  });
  const chunk = (chunkLength: number) => ({ event: 'Progress', data: { chunkLength } });
  const finished = { event: 'Finished' };

  it.each([
    ['a known size', [started(200), chunk(57), chunk(43), chunk(100), finished], [0, 29, 50, 100, 100]],
    ['8 bytes, one byte', [started(8), chunk(1)], [0, 13]],
    ['no size', [started(null), chunk(10), chunk(10), finished], [null, undefined, undefined, 100]],
    ['size 0', [started(0), chunk(10), finished], [null, undefined, 100]],
    ['size absent', [started(undefined), chunk(10), finished], [null, undefined, 100]],
    ['chunks beyond the size', [started(10), chunk(8), chunk(8)], [0, 80, 100]],
    ['unknown messages', ['x', null, { event: 'Other' }], [undefined, undefined, undefined]],
  ])('%s', (_name, events, expected) => {
    expect(run(events)).toEqual(expected);
  });
});
