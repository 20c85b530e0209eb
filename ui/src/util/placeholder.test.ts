import { describe, expect, it } from 'vitest';

describe('page toolchain', () => {
  it('runs TypeScript tests in node', () => {
    expect([1, 2, 3].map((n) => n * 2)).toEqual([2, 4, 6]);
  });
});
