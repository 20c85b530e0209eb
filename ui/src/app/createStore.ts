// One piece of state that React reads through useSyncExternalStore: the current record, a way to
// change it, and the listeners told after every change. Every store of the page is one of these.
export interface Store<S> {
  getState(): S;
  // A patch is laid over the current record; a function answers the whole next record (for a
  // change that drops a key).
  setState(change: Partial<S> | ((state: S) => S)): void;
  subscribe(listener: () => void): () => void;
}

// `settle` runs on every next record before the listeners hear of it (the derived fields).
export function createStore<S>(initial: S, settle: (state: S) => S = (state) => state): Store<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    setState(change: Partial<S> | ((state: S) => S)): void {
      state = settle(typeof change === 'function' ? change(state) : { ...state, ...change });
      listeners.forEach((listener) => listener());
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
