// The keychain dialog's state and handlers. Every row comes from svn's own credential store; the
// page keeps no store of its own. A revealed password lives in this state alone and goes with it.
import type { AuthEntry } from '../../bridge/types';
import * as svn from '../../bridge/commands';
import { errorText } from '../../bridge/ipc';
import { createStore } from '../../app/createStore';
import { realmServer, urlServer } from '../../bridge/realm';

export const CACHE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  wincrypt: 'Cifrado por Windows',
  keychain: 'Llavero de macOS',
  'gnome-keyring': 'GNOME Keyring',
  kwallet: 'KWallet',
  gpg_agent: 'gpg-agent',
  plaintext: 'En claro, sin cifrar',
  // svn 1.14's own name for its plain-text store.
  simple: 'En claro, sin cifrar',
});

// Exact match, case included; anything else (the empty text too) is shown as it comes.
export function cacheLabel(cache: string): string {
  return Object.hasOwn(CACHE_LABELS, cache) ? CACHE_LABELS[cache] : cache;
}

// A password svn keeps in clear text, which the row flags as a warning.
export const isPlainTextCache = (cache: string): boolean => cache === 'plaintext' || cache === 'simple';

// What svn's store holds after "Guardar": svn answers a login without ever sending the pair when
// the server lets anyone read, keeps the password in a system keyring when there is one, and
// otherwise, by its configuration, in clear text or not at all (the user name alone), so the
// login's "ok" alone says none of it.
export type SaveOutcome = 'saved' | 'plaintext' | 'unchecked' | 'no-password';

export function saveOutcome(entries: readonly AuthEntry[], url: string, username: string): SaveOutcome {
  const server = urlServer(url);
  const mine = entries.filter((e) => server !== null && realmServer(e.realm) === server && e.username === username);
  if (mine.length === 0) return 'unchecked';
  if (mine.some((e) => e.cache !== '' && !isPlainTextCache(e.cache))) return 'saved';
  return mine.some((e) => isPlainTextCache(e.cache)) ? 'plaintext' : 'no-password';
}

const SESSION_ONLY = ' Velmo las usará solo en esta sesión.';

export function saveOutcomeText(outcome: SaveOutcome, keptForSession: boolean): string {
  const session = keptForSession ? SESSION_ONLY : '';
  switch (outcome) {
    case 'saved':
      return 'Comprobadas y guardadas en el almacén de svn.';
    case 'plaintext':
      return (
        'Comprobadas, pero svn ha guardado la contraseña en claro, sin cifrar, en ~/.subversion/auth: no hay ' +
        'llavero del sistema disponible y su configuración guarda contraseñas en claro.'
      );
    case 'unchecked':
      return `El servidor no ha pedido credenciales, así que no se han comprobado ni guardado.${session}`;
    case 'no-password':
      return (
        'svn ha guardado el usuario, pero no la contraseña: no hay llavero del sistema disponible y su ' +
        `configuración no guarda contraseñas en claro.${session}`
      );
  }
}

export const userLabel = (username: string): string => (username === '' ? 'sin usuario' : username);

export const URL_PLACEHOLDER = 'https://plugins.svn.wordpress.org/tu-plugin';

export interface KeychainCalls {
  list(): Promise<AuthEntry[]>;
  show(realm: string): Promise<string>;
  remove(realm: string): Promise<unknown>;
  login(url: string, username: string, password: string): Promise<unknown>;
  // Memory only: the pair the next operations on `server` of this session carry.
  setCredentials(username: string, password: string, server: string): Promise<unknown>;
}

export interface KeychainState {
  entries: AuthEntry[] | null; // null while the first reading runs
  error: string | null;
  // What the last "Guardar" really achieved, shown until the next reveal, forget or add starts.
  outcome: { kind: SaveOutcome; text: string } | null;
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
  outcome: null,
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
  // Told the user name and URL once a pair was handed to svn_set_credentials; answers false when
  // the page dropped the pair again (it belongs to another server than the open working copy's).
  onCredentialsSet?(username: string, url: string): boolean | void;
}

export function createKeychainDialog(calls: KeychainCalls, hooks: KeychainHooks = {}) {
  const store = createStore(initialKeychainState);
  let closed = false;
  let listRequest = 0;

  // After the dialog closed, answers change nothing on the page.
  function set(patch: Partial<KeychainState>): void {
    if (!closed) store.setState(patch);
  }
  const withRevealed = (edit: (map: Map<string, string>) => void) => {
    const next = new Map(store.getState().revealed);
    edit(next);
    return next;
  };

  // Only the latest reading is applied; a re-reading keeps the rows until it answers.
  // Answers the entries read, or null when the reading failed or was overtaken.
  async function readList(): Promise<AuthEntry[] | null> {
    const request = ++listRequest;
    try {
      const entries = await calls.list();
      if (request !== listRequest) return null;
      set({ entries, error: null });
      return entries;
    } catch (failure) {
      if (request === listRequest) set({ entries: [], error: errorText(failure) });
      return null;
    }
  }

  async function whileBusy(work: () => Promise<void>): Promise<void> {
    set({ busy: true, error: null, outcome: null });
    try {
      await work();
    } catch (failure) {
      set({ error: errorText(failure) });
    } finally {
      set({ busy: false });
    }
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    async open(): Promise<void> {
      closed = false;
      await readList();
    },
    close(): void {
      closed = true;
    },

    async reveal(realm: string): Promise<void> {
      set({ error: null, outcome: null });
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
      if (store.getState().busy) return Promise.resolve();
      return whileBusy(async () => {
        await calls.remove(realm);
        set({ revealed: withRevealed((m) => m.delete(realm)) });
        await readList();
      });
    },

    showAddForm: () => set({ adding: true }),
    // Keeps what was typed, so "Añadir…" shows it again.
    cancelAdd(): void {
      if (!store.getState().busy) set({ adding: false });
    },
    setNewUrl: (text: string) => set({ newUrl: text }),
    setNewUser: (text: string) => set({ newUser: text }),
    setNewPassword: (text: string) => set({ newPassword: text }),

    save(): Promise<void> {
      const state = store.getState();
      if (!canSave(state)) return Promise.resolve();
      const url = state.newUrl.trim();
      const username = state.newUser.trim();
      const password = state.newPassword;
      return whileBusy(async () => {
        await calls.login(url, username, password);
        // A server that lets anyone read answers the login without a password, so svn's store may
        // keep nothing; the session's in-memory pair makes the next operation carry it anyway.
        await calls.setCredentials(username, password, urlServer(url) ?? '');
        const kept = hooks.onCredentialsSet?.(username, url) !== false;
        // svn's store read back says whether the server checked the pair and what svn kept; the
        // form stays (busy) until then, so it never closes looking like a plain success.
        const entries = await readList();
        const kind = entries === null ? null : saveOutcome(entries, url, username);
        set({
          adding: false,
          newUrl: '',
          newUser: '',
          newPassword: '',
          outcome: kind === null ? null : { kind, text: saveOutcomeText(kind, kept) },
        });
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
