// Download progress of an update, from the shell's download events.

// received ÷ total × 100 rounded to the nearest whole number, halves upward, at most 100.
// Whole-number arithmetic: 57 of 200 is 28.5 exactly and gives 29, where floating point
// (57 / 200 * 100 = 28.499999999999996) would give 28.
export function progressPercent(received: number, total: number): number {
  if (total <= 0) return 0;
  const rounded = Math.floor((200 * received + total) / (2 * total));
  return Math.min(100, rounded);
}

// Follows one download. `apply` answers the new progress value (a whole number or null),
// or undefined when the event leaves the progress as it was.
export function createProgressTracker() {
  let total = 0;
  let received = 0;
  return {
    apply(message: unknown): number | null | undefined {
      if (typeof message !== 'object' || message === null) return undefined;
      const { event, data } = message as { event?: unknown; data?: unknown };
      const fields = (typeof data === 'object' && data !== null ? data : {}) as Record<string, unknown>;
      if (event === 'Started') {
        const length = fields.contentLength;
        total = typeof length === 'number' && length > 0 ? length : 0;
        received = 0;
        return total > 0 ? 0 : null;
      }
      if (event === 'Progress') {
        const chunk = fields.chunkLength;
        received += typeof chunk === 'number' && chunk > 0 ? chunk : 0;
        return total > 0 ? progressPercent(received, total) : undefined;
      }
      if (event === 'Finished') return 100;
      return undefined;
    },
  };
}
