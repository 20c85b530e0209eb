// React's side of a view's own model (app/observable.ts).
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { Lifecycle, Observable } from '../app/observable';

// One model per mounted view: made once, started on mount, disposed on unmount.
type StateOf<M> = M extends Observable<infer S> ? S : never;

export function useModel<M extends Observable<unknown> & Lifecycle>(make: () => M): [StateOf<M>, M] {
  const [model] = useState(make);
  useEffect(() => {
    model.start();
    return () => model.dispose();
  }, [model]);
  const state = useSyncExternalStore(model.subscribe, model.getState, model.getState);
  return [state as StateOf<M>, model];
}
