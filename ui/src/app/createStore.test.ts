import { describe, expect, it } from 'vitest';
import { createStore } from './createStore';

interface Counter {
  count: number;
  doubled: number;
  note?: string;
}

const withDoubled = (state: Counter): Counter => ({ ...state, doubled: state.count * 2 });

describe('createStore', () => {
  it('lays a patch over the record, settles it, and tells each listener after the change', () => {
    const store = createStore<Counter>({ count: 1, doubled: 0, note: 'a' }, withDoubled);
    const seen: Counter[] = [];
    const stop = store.subscribe(() => seen.push(store.getState()));
    store.setState({ count: 2 });
    store.setState({ count: 3 });
    expect(seen).toEqual([
      { count: 2, doubled: 4, note: 'a' },
      { count: 3, doubled: 6, note: 'a' },
    ]);
    stop();
    store.setState({ count: 4 });
    expect(seen).toHaveLength(2);
    expect(store.getState()).toEqual({ count: 4, doubled: 8, note: 'a' });
  });

  it('takes a function that answers the whole next record, so a change can drop a key', () => {
    const store = createStore<Counter>({ count: 1, doubled: 2, note: 'a' });
    store.setState(({ note: _dropped, ...rest }) => ({ ...rest, count: 5 }));
    expect(store.getState()).toEqual({ count: 5, doubled: 2 });
    expect('note' in store.getState()).toBe(false);
  });

  it('keeps each listener apart: one that unsubscribes leaves the others', () => {
    const store = createStore({ count: 0 });
    const calls: string[] = [];
    const stopA = store.subscribe(() => calls.push('a'));
    store.subscribe(() => calls.push('b'));
    store.setState({ count: 1 });
    stopA();
    store.setState({ count: 2 });
    expect(calls).toEqual(['a', 'b', 'b']);
  });
});
