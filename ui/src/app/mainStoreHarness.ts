// The main store against the fake transport, for the node tests of its parts: a store over a
// memory storage, opened on a working copy whose first refresh is answered. Each test file calls
// `beforeEach(freshBackEnd)`; `fake`, `storage`, `applyTheme` and `reload` are those of the
// store made last.
import { vi } from 'vitest';
import { invoke } from '../bridge/invoke';
import { installFakeIpc, settle, type FakeIpc } from '../bridge/fakeIpc';
import type { StatusItem } from '../bridge/types';
import { createMainStore, type MainStore } from './mainStore';
import { memoryStore } from './storage';

export const AUTH_TEXT = "svn: E170001: Authorization failed\nsvn: E170001: Can't get password";

export let fake: FakeIpc;
export let storage: ReturnType<typeof memoryStore>;
export let applyTheme: ReturnType<typeof vi.fn>;
export let reload: ReturnType<typeof vi.fn>;

export function freshBackEnd(): void {
  fake = installFakeIpc();
}

export function makeStore(stored: Record<string, string> = {}): MainStore {
  storage = memoryStore(stored);
  applyTheme = vi.fn();
  reload = vi.fn();
  return createMainStore({
    storage,
    applyTheme,
    reload,
    // The real update store invokes the updater's check; this stand-in does the same.
    startUpdateCheck: () => void invoke('plugin:updater|check', {}).catch(() => undefined),
  });
}

export const item = (path: string, status = 'modified'): StatusItem => ({ path, status, revision: '1' });
export const info = (url: string, root: string | null = url) => ({ url, revision: '7', root });
export const shownText = (text: string) => ({ kind: 'text', text, encoding: 'utf-8' });

// A status list with a modified, a missing and two unversioned paths.
export const changesItems = [item('/wc/m'), item('/wc/u1', 'unversioned'), item('/wc/gone', 'missing'), item('/wc/u2', 'unversioned')];

// Opens `wc` as a stored working copy and answers its first refresh.
export async function openedStore(wc = '/wc', items: StatusItem[] = [item('/wc/a')]): Promise<MainStore> {
  fake.respond('svn_check', () => '1.14.2');
  fake.respond('plugin:updater|check', () => null);
  const store = makeStore({ 'dorlemix.wc': wc });
  await started(store);
  fake.next('svn_status').resolve(items);
  fake.next('svn_info').resolve(info('file:///repo/trunk', 'file:///repo'));
  await settle();
  fake.calls.length = 0;
  return store;
}

// Starts the store and answers the clearing of the back end's pair that comes first.
export async function started(store: MainStore): Promise<void> {
  store.start();
  fake.next('svn_set_credentials').resolve(null);
  await settle();
}

// Refreshes the open working copy, whose info is now `wcInfo`.
export async function refreshedAs(store: MainStore, wcInfo: ReturnType<typeof info>): Promise<void> {
  store.workingCopy.refresh();
  fake.next('svn_status').resolve([]);
  fake.next('svn_info').resolve(wcInfo);
  await settle();
}

// Answers the refresh that follows a successful action.
export function answerRefresh(items: StatusItem[] = [item('/wc/a')]) {
  fake.next('svn_status').resolve(items);
  fake.next('svn_info').resolve(info('file:///repo/trunk', 'file:///repo'));
}
