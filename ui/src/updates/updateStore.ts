// Application update state. Placeholder until the updater lands: nothing to offer.
export type UpdateState = { status: 'idle' };

let state: UpdateState = { status: 'idle' };
const listeners = new Set<() => void>();

export const updateStore = {
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  getState(): UpdateState {
    return state;
  },
};

// Started once at page start-up; never waits for anything else.
export function startUpdateCheck(): void {
  state = { status: 'idle' };
  listeners.forEach((l) => l());
}
