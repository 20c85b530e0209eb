import { Channel } from './channel';
import { ipc } from './ipc';

// Sends one command call. Channels inside the argument object travel as their "__CHANNEL__:" text,
// whatever way the shell serialises the object. Answers and failures come back unchanged.
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  // A missing transport (a page opened outside the app) rejects like any other failure.
  const wire: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    wire[key] = value instanceof Channel ? value.toString() : value;
  }
  try {
    return ipc().invoke(name, wire) as Promise<T>;
  } catch (failure) {
    return Promise.reject(String(failure));
  }
}
