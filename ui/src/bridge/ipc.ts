// The one primitive the page has to reach the back end and the shell: a named command with a JSON
// object of arguments and one pending answer. The shell injects `window.__VELMO_IPC__` before any
// page script runs; it is looked up at every call so tests can install a fake transport.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface VelmoIpc {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  var __VELMO_IPC__: VelmoIpc | undefined;
}

export function ipc(): VelmoIpc {
  const transport = globalThis.__VELMO_IPC__;
  if (!transport) throw new Error('Velmo IPC not available');
  return transport;
}

// Turns any failure value into the text the user reads; an error text stays as it is.
export function errorText(failure: unknown): string {
  return String(failure);
}
