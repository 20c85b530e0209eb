// A stand-in for the shell's injected transport, for tests in node. Every call is recorded and
// stays pending until the test releases it (in any order it likes), unless a responder answers it.
import type { VelmoIpc } from './ipc';

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
  settled: boolean;
  resolve(value: unknown): void;
  reject(text: string): void;
}

type Responder = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export class FakeIpc implements VelmoIpc {
  readonly calls: RecordedCall[] = [];
  readonly callbacks = new Map<number, (message: unknown) => void>();
  private readonly responders = new Map<string, Responder>();
  private nextCallback = 1;

  invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    // The shell sees JSON, never live objects.
    const wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    return new Promise((resolve, reject) => {
      const call: RecordedCall = {
        name,
        args: wire,
        settled: false,
        resolve: (value) => {
          call.settled = true;
          resolve(value);
        },
        reject: (text) => {
          call.settled = true;
          reject(text);
        },
      };
      this.calls.push(call);
      const responder = this.responders.get(name);
      if (responder) {
        Promise.resolve()
          .then(() => responder(wire))
          .then(call.resolve, (e) => call.reject(String(e)));
      }
    });
  }

  transformCallback(fn: (message: unknown) => void): number {
    const id = this.nextCallback++;
    this.callbacks.set(id, fn);
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  // Answers every later call of `name` at once; a thrown value or rejected promise becomes its failure.
  respond(name: string, responder: Responder): this {
    this.responders.set(name, responder);
    return this;
  }

  names(): string[] {
    return this.calls.map((c) => c.name);
  }

  pending(name?: string): RecordedCall[] {
    return this.calls.filter((c) => !c.settled && (name === undefined || c.name === name));
  }

  // The oldest unsettled call of that name.
  next(name: string): RecordedCall {
    const call = this.pending(name)[0];
    if (!call) throw new Error(`no pending call of ${name}; calls: ${this.names().join(', ')}`);
    return call;
  }

  // The oldest unsettled call of that name whose arguments include `args`.
  nextWith(name: string, args: Record<string, unknown>): RecordedCall {
    const call = this.pending(name).find((c) =>
      Object.entries(args).every(([k, v]) => JSON.stringify(c.args[k]) === JSON.stringify(v)),
    );
    if (!call) throw new Error(`no pending call of ${name} with ${JSON.stringify(args)}`);
    return call;
  }

  emit(id: number, message: unknown): void {
    this.callbacks.get(id)?.(message);
  }
}

export function installFakeIpc(): FakeIpc {
  const fake = new FakeIpc();
  globalThis.__VELMO_IPC__ = fake;
  return fake;
}

// Lets every promise callback that is ready run.
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
