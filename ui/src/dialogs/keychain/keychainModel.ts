// The keychain dialog's state and handlers. Every row comes from svn's own credential store; the
// page keeps no store of its own. A revealed password lives in this state alone and goes with it.
import type { AuthEntry } from '../../bridge/types';
import * as svn from '../../bridge/commands';
import { errorText } from '../../bridge/ipc';

export const CACHE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  wincrypt: 'Cifrado por Windows',
  keychain: 'Llavero de macOS',
  'gnome-keyring': 'GNOME Keyring',
  kwallet: 'KWallet',
  gpg_agent: 'gpg-agent',
  plaintext: 'En claro, sin cifrar',
});

// Exact match, case included; anything else (the empty text too) is shown as it comes.
export function cacheLabel(cache: string): string {
  return Object.hasOwn(CACHE_LABELS, cache) ? CACHE_LABELS[cache] : cache;
}

export const userLabel = (username: string): string => (username === '' ? 'sin usuario' : username);

export const URL_PLACEHOLDER = 'https://plugins.svn.wordpress.org/tu-plugin';

export interface KeychainCalls {
  list(): Promise<AuthEntry[]>;
  show(realm: string): Promise<string>;
  remove(realm: string): Promise<unknown>;
  login(url: string, username: string, password: string): Promise<unknown>;
  // Memory only: the pair the next operation of this session carries.
  setCredentials(username: string, password: string): Promise<unknown>;
}

export interface KeychainState {
  entries: AuthEntry[] | null; // null while the first reading runs
  error: string | null;
  revealed: ReadonlyMap<string, string>; // realm → password the user asked to see
  busy: boolean;
  adding: boolean;
  newUrl: string;
  newUser: string;
  newPassword: string;
}

export const initialKeychainState: KeychainState = {
  entries: null,
  error: null,
  revealed: new Map(),
  busy: false,
  adding: false,
  newUrl: '',
  newUser: '',
  newPassword: '',
};

export function canSave(state: KeychainState): boolean {
  return !state.busy && state.newUrl.trim() !== '' && state.newUser.trim() !== '';
}

export interface KeychainHooks {
  // Told the user name once a verified pair was handed to svn_set_credentials.
  onCredentialsSet?(username: string): void;
}

export function createKeychainDialog(calls: KeychainCalls, hooks: KeychainHooks = {}) {
  let state = initialKeychainState;
  let closed = false;
  let listRequest = 0;
  const listeners = new Set<() => void>();

  // After the dialog closed, answers change nothing on the page.
  function set(patch: Partial<KeychainState>): void {
    if (closed) return;
    state = { ...state, ...patch };
    listeners.forEach((listener) => listener());
  }
  const withRevealed = (edit: (map: Map<string, string>) => void) => {
    const next = new Map(state.revealed);
    edit(next);
    return next;
  };

  // Only the latest reading is applied; a re-reading keeps the rows until it answers.
  async function readList(): Promise<void> {
    const request = ++listRequest;
    try {
      const entries = await calls.list();
      if (request === listRequest) set({ entries, error: null });
    } catch (failure) {
      if (request === listRequest) set({ entries: [], error: errorText(failure) });
    }
  }

  async function whileBusy(work: () => Promise<void>): Promise<void> {
    set({ busy: true, error: null });
    try {
      await work();
    } catch (failure) {
      set({ error: errorText(failure) });
    } finally {
      set({ busy: false });
    }
  }

  return {
    getState: () => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    open(): Promise<void> {
      closed = false;
      return readList();
    },
    close(): void {
      closed = true;
    },

    async reveal(realm: string): Promise<void> {
      set({ error: null });
      try {
        const password = await calls.show(realm);
        set({ revealed: withRevealed((m) => m.set(realm, password)) });
      } catch (failure) {
        set({ error: errorText(failure) });
      }
    },
    hide(realm: string): void {
      set({ revealed: withRevealed((m) => m.delete(realm)) });
    },
    forget(realm: string): Promise<void> {
      if (state.busy) return Promise.resolve();
      return whileBusy(async () => {
        await calls.remove(realm);
        set({ revealed: withRevealed((m) => m.delete(realm)) });
        await readList();
      });
    },

    showAddForm: () => set({ adding: true }),
    // Keeps what was typed, so "Añadir…" shows it again.
    cancelAdd(): void {
      if (!state.busy) set({ adding: false });
    },
    setNewUrl: (text: string) => set({ newUrl: text }),
    setNewUser: (text: string) => set({ newUser: text }),
    setNewPassword: (text: string) => set({ newPassword: text }),

    save(): Promise<void> {
      if (!canSave(state)) return Promise.resolve();
      const url = state.newUrl.trim();
      const username = state.newUser.trim();
      const password = state.newPassword;
      return whileBusy(async () => {
        await calls.login(url, username, password);
        // A server that lets anyone read answers the login without a password, so svn's store may
        // keep nothing; the session's in-memory pair makes the next operation carry it anyway.
        await calls.setCredentials(username, password);
        hooks.onCredentialsSet?.(username);
        set({ adding: false, newUrl: '', newUser: '', newPassword: '' });
        await readList();
      });
    },
  };
}

export type KeychainDialogModel = ReturnType<typeof createKeychainDialog>;

export const keychainBridgeCalls: KeychainCalls = {
  list: svn.svn_auth_list,
  show: svn.svn_auth_show,
  remove: svn.svn_auth_remove,
  login: svn.svn_login,
  setCredentials: svn.svn_set_credentials,
};
