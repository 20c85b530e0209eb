// A view's own small state, kept in plain TypeScript and read by React through
// useSyncExternalStore, so its rules run in node.
import { useEffect, useState, useSyncExternalStore } from 'react';

export class Observable<S> {
  private listeners = new Set<() => void>();
  constructor(protected state: S) {}

  getState = (): S => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };
  protected set(patch: Partial<S>): void {
    this.state = { ...this.state, ...patch };
    this.listeners.forEach((listener) => listener());
  }
}

export interface Lifecycle {
  // Called when the view appears (again, under StrictMode's doubled effects).
  start(): void;
  // Called when the view goes away: answers that arrive later change nothing.
  dispose(): void;
}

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
