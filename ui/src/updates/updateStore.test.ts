import { describe, expect, it, vi } from 'vitest';
import { createUpdateStore, pendingFromAnswer, type UpdaterCalls, type UpdateState } from './updateStore';

const answer = { rid: 3, currentVersion: '0.5.4', version: '0.6.0', date: null, body: 'Notas', rawJson: {} };

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function fakeCalls(overrides: Partial<UpdaterCalls> = {}): UpdaterCalls {
  return {
    check: vi.fn(async () => answer),
    downloadAndInstall: vi.fn(async () => null),
    restart: vi.fn(async () => null),
    ...overrides,
  };
}

describe('pendingFromAnswer', () => {
  it.each([
    [answer, { version: '0.6.0', notes: 'Notas', handle: { rid: 3 } }],
    [{ rid: 1, version: '1.0.0' }, { version: '1.0.0', notes: '', handle: { rid: 1 } }],
    [{ rid: 1, version: '1.0.0', body: null }, { version: '1.0.0', notes: '', handle: { rid: 1 } }],
    [null, null],
    ['0.6.0', null],
    [{ version: '1.0.0' }, null],
    [{ rid: 1 }, null],
    [{ ...answer, packageManager: true }, { version: '0.6.0', notes: 'Notas', handle: { rid: 3 }, packageManaged: true }],
    [{ ...answer, packageManager: 'yes' }, { version: '0.6.0', notes: 'Notas', handle: { rid: 3 } }],
  ])('%j', (given, expected) => {
    expect(pendingFromAnswer(given)).toEqual(expected);
  });
});

describe('checkForUpdate', () => {
  it('marks the check as running, then keeps what it found', async () => {
    const pendingCheck = deferred();
    const calls = fakeCalls({ check: () => pendingCheck.promise });
    const store = createUpdateStore(calls);
    const seen: UpdateState[] = [];
    store.subscribe(() => seen.push(store.getState()));
    const done = store.checkForUpdate();
    expect(store.getState()).toMatchObject({ checking: true, checked: false, pending: null });
    pendingCheck.resolve(answer);
    await done;
    expect(store.getState()).toEqual({
      checked: true,
      checking: false,
      pending: { version: '0.6.0', notes: 'Notas', handle: { rid: 3 } },
      checkFailure: null,
      installing: false,
      error: null,
    });
    expect(seen).toHaveLength(2);
  });

  it.each([
    ['no update', async () => null],
    ['a failed check', async () => Promise.reject('sin red')],
  ])('%s replaces an update found before', async (_name, second) => {
    const check = vi.fn<() => Promise<unknown>>().mockResolvedValueOnce(answer).mockImplementationOnce(second);
    const store = createUpdateStore(fakeCalls({ check }));
    await store.checkForUpdate();
    expect(store.getState().pending).not.toBeNull();
    await store.checkForUpdate();
    expect(store.getState()).toMatchObject({ checked: true, checking: false, pending: null });
  });

  it.each(['asked', 'startup'] as const)('a failed check started by %s is told apart from "no update"; the next answer clears it', async (origin) => {
    const check = vi
      .fn<() => Promise<unknown>>()
      .mockRejectedValueOnce('No se pudo descargar https://dorlemix.com/velmo/update.json: Timeout was reached')
      .mockResolvedValueOnce(null);
    const store = createUpdateStore(fakeCalls({ check }));
    await store.checkForUpdate(origin);
    expect(store.getState()).toMatchObject({ checked: true, checking: false, pending: null, checkFailure: origin });
    await store.checkForUpdate(origin);
    expect(store.getState()).toMatchObject({ checked: true, pending: null, checkFailure: null });
  });
});

describe('installUpdate', () => {
  it('does nothing without a pending update', async () => {
    const calls = fakeCalls();
    const store = createUpdateStore(calls);
    await store.installUpdate();
    expect(calls.downloadAndInstall).not.toHaveBeenCalled();
    expect(store.getState()).not.toHaveProperty('progress');
  });

  it('installs nothing for a packaged install', async () => {
    const calls = fakeCalls({ check: async () => ({ ...answer, packageManager: true }) });
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    await store.installUpdate();
    expect(calls.downloadAndInstall).not.toHaveBeenCalled();
    expect(calls.restart).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ installing: false, error: null });
  });

  it('shows 0 % at once, follows the events, then restarts', async () => {
    const download = deferred();
    let emit: (m: unknown) => void = () => {};
    const calls = fakeCalls({
      downloadAndInstall: vi.fn((_rid: number, onEvent: (m: unknown) => void) => {
        emit = onEvent;
        return download.promise;
      }),
    });
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    const done = store.installUpdate();
    expect(store.getState()).toMatchObject({ installing: true, error: null, progress: 0 });
    expect(calls.downloadAndInstall).toHaveBeenCalledWith(3, expect.any(Function));
    const progress: unknown[] = [];
    store.subscribe(() => progress.push(store.getState().progress));
    emit({ event: 'Started', data: { contentLength: 200 } });
    emit({ event: 'Progress', data: { chunkLength: 57 } });
    emit({ event: 'Progress', data: { chunkLength: 143 } });
    emit({ event: 'Finished' });
    expect(progress).toEqual([0, 29, 100, 100]);
    download.resolve(null);
    await done;
    expect(calls.restart).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ installing: false, error: null });
    expect(store.getState()).not.toHaveProperty('progress');
  });

  it('an install that Windows finishes at its next restart is told, and the app is not restarted', async () => {
    const calls = fakeCalls({ downloadAndInstall: vi.fn(async () => ({ restartWindows: true })) });
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    await store.installUpdate();
    expect(calls.restart).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ installing: false, error: 'restartWindows' });
  });

  it.each([
    ['download', { downloadAndInstall: vi.fn(async () => Promise.reject('firma no válida')) }, 0],
    ['install', { restart: vi.fn(async () => Promise.reject('no')) }, 1],
  ] as const)('a failure gives "%s" and keeps the update for a retry', async (error, overrides, restarts) => {
    const calls = fakeCalls(overrides as Partial<UpdaterCalls>);
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    await store.installUpdate();
    expect(calls.restart).toHaveBeenCalledTimes(restarts);
    expect(store.getState()).toMatchObject({ installing: false, error, pending: { handle: { rid: 3 } } });
    expect(store.getState()).not.toHaveProperty('progress');
    // A retry clears the error and names the same update.
    const retry = deferred();
    calls.downloadAndInstall = vi.fn(() => retry.promise);
    const again = store.installUpdate();
    expect(store.getState()).toMatchObject({ installing: true, error: null, progress: 0 });
    expect(calls.downloadAndInstall).toHaveBeenCalledWith(3, expect.any(Function));
    retry.resolve(null);
    await again;
  });

  it.each([
    ['a package whose signature does not verify', { notAuthentic: true, text: 'La firma del paquete no es válida.' }, 'notAuthentic'],
    ['a download that failed', 'No se pudo descargar https://example.test/p.bin: Could not resolve host', 'download'],
    ['a refusal record without the flag', { text: 'x' }, 'download'],
  ])('%s', async (_, refusal, error) => {
    const calls = fakeCalls({ downloadAndInstall: vi.fn(() => Promise.reject(refusal)) });
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    await store.installUpdate();
    expect(store.getState()).toMatchObject({ installing: false, error, pending: { version: '0.6.0' } });
    expect(calls.restart).not.toHaveBeenCalled();
  });

  it('ignores messages of an attempt whose download has settled, also during a retry', async () => {
    const emits: ((m: unknown) => void)[] = [];
    const attempts = [deferred(), deferred()];
    const calls = fakeCalls({
      downloadAndInstall: vi.fn((_rid: number, onEvent: (m: unknown) => void) => {
        emits.push(onEvent);
        return attempts[emits.length - 1].promise;
      }),
    });
    const store = createUpdateStore(calls);
    await store.checkForUpdate();
    const first = store.installUpdate();
    attempts[0].reject('sin red');
    await first;
    emits[0]({ event: 'Finished' }); // late, after the outcome
    expect(store.getState()).toMatchObject({ installing: false, error: 'download' });
    expect(store.getState()).not.toHaveProperty('progress');
    const retry = store.installUpdate();
    emits[0]({ event: 'Started', data: { contentLength: 0 } });
    emits[0]({ event: 'Finished' });
    expect(store.getState()).toMatchObject({ installing: true, progress: 0 });
    emits[1]({ event: 'Started', data: { contentLength: 8 } });
    emits[1]({ event: 'Progress', data: { chunkLength: 1 } });
    expect(store.getState().progress).toBe(13);
    attempts[1].resolve(null);
    await retry;
    expect(store.getState()).toMatchObject({ installing: false, error: null });
  });
});
