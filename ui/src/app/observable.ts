// A view's own small state, kept in plain TypeScript and read by React through useModel
// (components/useModel.ts), so its rules run in node.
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
