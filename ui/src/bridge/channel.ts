import { ipc } from './ipc';

// Progress channel of one long-running shell command. The shell numbers its messages; they can
// arrive out of order, so early ones wait in `early` until every message before them was handed on.
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  private nextIndex = 0;
  private endIndex: number | undefined;
  private readonly early = new Map<number, T>();
  private released = false;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    this.id = ipc().transformCallback((raw) => this.receive(raw));
  }

  // How the shell learns where to send the messages.
  toString(): string {
    return `__CHANNEL__:${this.id}`;
  }

  toJSON(): string {
    return this.toString();
  }

  private receive(raw: unknown): void {
    if (this.released || typeof raw !== 'object' || raw === null) return;
    const packet = raw as { index?: unknown; message?: unknown; end?: unknown };
    if (typeof packet.index !== 'number') return;
    const index = packet.index;
    if ('end' in packet) {
      if (index === this.nextIndex) this.release();
      else this.endIndex = index;
      return;
    }
    if (index !== this.nextIndex) {
      if (index > this.nextIndex) this.early.set(index, packet.message as T);
      return;
    }
    this.deliver(packet.message as T);
    while (!this.released && this.early.has(this.nextIndex)) {
      const message = this.early.get(this.nextIndex) as T;
      this.early.delete(this.nextIndex);
      this.deliver(message);
    }
    if (this.endIndex !== undefined && this.endIndex === this.nextIndex) this.release();
  }

  private deliver(message: T): void {
    this.nextIndex += 1;
    this.onmessage(message);
  }

  private release(): void {
    if (this.released) return;
    this.released = true;
    this.early.clear();
    ipc().unregisterCallback(this.id);
  }
}
