// A small stand-in for the page's command bridge, used by the updates until they call the bridge:
// one command call through the shell's window.__VELMO_IPC__, and one progress channel whose
// numbered messages reach the handler in order, each once.

interface ShellIpc {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

function shellIpc(): ShellIpc {
  const transport = (globalThis as { __VELMO_IPC__?: ShellIpc }).__VELMO_IPC__;
  if (!transport) throw new Error('Velmo IPC not available');
  return transport;
}

export function invokeShell(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  try {
    return shellIpc().invoke(name, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

// Registers a callback with the shell; answers its "__CHANNEL__:" text.
export function openChannel(onMessage: (message: unknown) => void): string {
  const ipc = shellIpc();
  let next = 0;
  let end: number | undefined;
  let released = false;
  const early = new Map<number, unknown>();
  const release = () => {
    if (released) return;
    released = true;
    early.clear();
    ipc.unregisterCallback(id);
  };
  const id = ipc.transformCallback((raw) => {
    if (released || typeof raw !== 'object' || raw === null) return;
    const packet = raw as { index?: unknown; message?: unknown; end?: unknown };
    if (typeof packet.index !== 'number') return;
    if ('end' in packet) {
      if (packet.index === next) release();
      else end = packet.index;
      return;
    }
    if (packet.index !== next) {
      if (packet.index > next) early.set(packet.index, packet.message);
      return;
    }
    let message: unknown = packet.message;
    for (;;) {
      next += 1;
      onMessage(message);
      if (released || !early.has(next)) break;
      message = early.get(next);
      early.delete(next);
    }
    if (end !== undefined && end === next) release();
  });
  return `__CHANNEL__:${id}`;
}
