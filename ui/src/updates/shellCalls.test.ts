import { afterEach, describe, expect, it } from 'vitest';
import { shellUpdaterCalls } from './shellCalls';

type Callback = (message: unknown) => void;

function installFakeShell() {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const callbacks = new Map<number, Callback>();
  const unregistered: number[] = [];
  let answer: (name: string) => Promise<unknown> = async () => null;
  (globalThis as Record<string, unknown>).__VELMO_IPC__ = {
    invoke(name: string, args: Record<string, unknown>) {
      calls.push({ name, args });
      return answer(name);
    },
    transformCallback(fn: Callback) {
      const id = callbacks.size + 7;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id: number) {
      unregistered.push(id);
    },
  };
  return { calls, callbacks, unregistered, setAnswer: (fn: typeof answer) => (answer = fn) };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__VELMO_IPC__;
});

describe('updater shell calls', () => {
  it('send the command names and argument keys of the shell', async () => {
    const shell = installFakeShell();
    await shellUpdaterCalls.check();
    await shellUpdaterCalls.downloadAndInstall(5, () => {});
    await shellUpdaterCalls.restart();
    expect(shell.calls).toEqual([
      { name: 'plugin:updater|check', args: {} },
      { name: 'plugin:updater|download_and_install', args: { onEvent: '__CHANNEL__:7', rid: 5 } },
      { name: 'plugin:process|restart', args: {} },
    ]);
  });

  it('hand progress messages on in their numbered order and release the channel after the last', async () => {
    const shell = installFakeShell();
    const received: unknown[] = [];
    let finish: () => void = () => {};
    shell.setAnswer(() => new Promise((resolve) => (finish = () => resolve(null))));
    const done = shellUpdaterCalls.downloadAndInstall(5, (m) => received.push(m));
    const send = shell.callbacks.get(7)!;
    send({ index: 1, message: 'b' });
    send({ index: 3, end: true });
    send({ index: 0, message: 'a' });
    expect(shell.unregistered).toEqual([]);
    send({ index: 2, message: 'c' });
    expect(received).toEqual(['a', 'b', 'c']);
    expect(shell.unregistered).toEqual([7]);
    send({ index: 3, message: 'late' });
    expect(received).toEqual(['a', 'b', 'c']);
    finish();
    await done;
  });

  it('reject, unchanged, what the shell rejects', async () => {
    const shell = installFakeShell();
    shell.setAnswer(async () => Promise.reject('La firma del paquete no es válida.'));
    await expect(shellUpdaterCalls.downloadAndInstall(1, () => {})).rejects.toBe('La firma del paquete no es válida.');
  });

  it('reject when there is no shell', async () => {
    await expect(shellUpdaterCalls.check()).rejects.toBe('Error: Velmo IPC not available');
  });
});
