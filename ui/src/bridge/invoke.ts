import { Channel } from './channel';
import { ipc } from './ipc';

// How many calls the page has sent and not yet had answered. Nothing in the page reads it: the
// end-to-end tests do, as window.__VELMO_CALLS_IN_FLIGHT__, to know the page has settled before
// they check that something did not happen.
let callsInFlight = 0;
Object.defineProperty(globalThis, '__VELMO_CALLS_IN_FLIGHT__', { get: () => callsInFlight, configurable: true });

const callAnswered = () => {
  callsInFlight--;
};

// Sends one command call. Channels inside the argument object travel as their "__CHANNEL__:" text,
// whatever way the shell serialises the object. Answers and failures come back unchanged.
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  // A missing transport (a page opened outside the app) rejects like any other failure.
  const wire: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    wire[key] = value instanceof Channel ? value.toString() : value;
  }
  try {
    const answer = ipc().invoke(name, wire) as Promise<T>;
    callsInFlight++;
    // A branch of its own, so the caller still gets the very promise the transport gave.
    answer.then(callAnswered, callAnswered);
    return answer;
  } catch (failure) {
    return Promise.reject(String(failure));
  }
}
