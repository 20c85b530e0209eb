// A view's own small state, kept in plain TypeScript and read by React through useModel
// (components/useModel.ts), so its rules run in node.
import { createStore, type Store } from './createStore';

export class Observable<S> {
  private readonly store: Store<S>;
  constructor(state: S) {
    this.store = createStore(state);
  }

  getState = (): S => this.store.getState();
  subscribe = (listener: () => void): (() => void) => this.store.subscribe(listener);
  protected get state(): S {
    return this.store.getState();
  }
  protected set(patch: Partial<S>): void {
    this.store.setState(patch);
  }
}

export interface Lifecycle {
  // Called when the view appears (again, under StrictMode's doubled effects).
  start(): void;
  // Called when the view goes away: answers that arrive later change nothing.
  dispose(): void;
}
