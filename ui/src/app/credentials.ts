// The user name and password the back end holds in memory for one server: the prompt that asks
// for them after an authorisation failure (and repeats the refused action), the keychain dialog,
// and the rule that a pair never reaches a server it was not given for.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { urlServer } from '../bridge/realm';
import type { Action, Outcome } from './actionRunner';
import type { MainCell } from './mainState';
import { projectText } from './projects';

export interface CredentialsState {
  credentialsPromptOpen: boolean;
  credentialsBusy: boolean;
  pendingRetry: Action | null;
  hasCredentials: boolean;
  keychainOpen: boolean;
  // Bumped when the keychain closes: readers of the stored pairs read them again.
  credentialsVersion: number;
}

export const NO_CREDENTIALS: CredentialsState = {
  credentialsPromptOpen: false,
  credentialsBusy: false,
  pendingRetry: null,
  hasCredentials: false,
  keychainOpen: false,
  credentialsVersion: 0,
};

export interface CredentialsLinks {
  // Runs the action again once credentials are given (the runner's repeat).
  repeat(action: Action, outcome: Outcome | null): Promise<void>;
  // The server of the open working copy once its info is in; undefined before (or with none open).
  openServer(): string | null | undefined;
}

export function createCredentials({ get, set }: MainCell, links: CredentialsLinks) {
  // The back end's in-memory pair belongs to the server (scheme, host and port) it was given for:
  // `credentialsServer` is that server (null when it named none), undefined while no pair is held.
  let credentialsServer: string | null | undefined = undefined;
  // The user name last typed into the credentials prompt, by server: the prompt shows it again.
  const promptUsers = new Map<string, string>();
  // The outcome callback of the action in `pendingRetry`.
  let pendingOutcome: Outcome | null = null;

  // Clears the in-memory pair (an empty user name clears it), so that neither its user name nor its
  // password reaches a server it was not given for.
  async function dropCredentials(): Promise<void> {
    credentialsServer = undefined;
    set({ hasCredentials: false });
    try {
      await svn.svn_set_credentials('', '', '');
    } catch (failure) {
      set({ bannerText: errorText(failure) });
    }
  }

  // Whether a pair is held that `server` must not get: one for another server, or any pair when
  // `server` is null (a file:// repository or no URL at all).
  const heldForAnotherServer = (server: string | null) =>
    credentialsServer !== undefined && (server === null || credentialsServer !== server);

  function settlePendingOutcome(done: boolean): void {
    const outcome = pendingOutcome;
    pendingOutcome = null;
    outcome?.(done);
  }

  const credentialsPromptUrl = () => {
    const { wcInfo, wcPath } = get();
    return wcInfo?.root ?? wcInfo?.url ?? wcPath ?? '';
  };

  async function submitCredentials(username: string, password: string): Promise<void> {
    set({ credentialsBusy: true });
    const server = urlServer(credentialsPromptUrl());
    if (username !== '') promptUsers.set(server ?? '', username);
    try {
      try {
        await svn.svn_set_credentials(username, password, server ?? '');
      } catch (failure) {
        set({ bannerText: errorText(failure) });
        return;
      }
      credentialsServer = username === '' ? undefined : server;
      set({ hasCredentials: username !== '', credentialsPromptOpen: false });
      const retry = get().pendingRetry;
      if (retry) {
        const outcome = pendingOutcome;
        pendingOutcome = null;
        set({ pendingRetry: null });
        await links.repeat(retry, outcome);
      }
    } finally {
      set({ credentialsBusy: false });
    }
  }

  return {
    // The action to repeat once credentials are given; an action waiting there before is given up.
    askForCredentials(action: Action, outcome: Outcome | null): void {
      settlePendingOutcome(false);
      pendingOutcome = outcome;
      set({ pendingRetry: action, credentialsPromptOpen: true });
    },
    // A newly opened working copy's server is known: a pair held for another one is dropped.
    serverSeen(server: string | null): void {
      if (heldForAnotherServer(server)) void dropCredentials();
    },
    dropCredentials,
    heldForAnotherServer,
    // Hands the back end the pair typed for a checkout of `url` (an empty user name clears it).
    async holdPairFor(url: string, username: string, password: string): Promise<void> {
      await svn.svn_set_credentials(username, password, urlServer(url) ?? '');
      credentialsServer = username === '' ? undefined : urlServer(url);
      set({ hasCredentials: true });
    },

    // Credentials prompt.
    submitCredentials,
    closeCredentialsPrompt(): void {
      settlePendingOutcome(false);
      set({ credentialsPromptOpen: false, pendingRetry: null });
    },
    credentialsPromptUrl,
    credentialsPromptUser: () =>
      promptUsers.get(urlServer(credentialsPromptUrl()) ?? '') ?? projectText(get().currentProject?.username),

    // Keychain.
    openKeychain: () => set({ keychainOpen: true }),
    closeKeychain: () => set({ keychainOpen: false, credentialsVersion: get().credentialsVersion + 1 }),
    // The keychain handed a pair for `url` to svn_set_credentials as well. While a working copy of
    // another server (or a file:// one) is open the pair is dropped again at once, since every
    // operation there would carry it; answers whether it was kept.
    keychainCredentialsSet(username: string, url: string): boolean {
      if (username === '') {
        credentialsServer = undefined;
        set({ hasCredentials: false });
        return true;
      }
      const server = urlServer(url);
      credentialsServer = server;
      const openServer = links.openServer();
      if (openServer !== undefined && (server === null || openServer !== server)) {
        void dropCredentials();
        return false;
      }
      set({ hasCredentials: true });
      return true;
    },
  };
}
