// The page's one update state, shared by the header button, the About dialog and the Update
// dialog. The network work is the shell's updater; the page only asks and shows.
import { createStore } from '../app/createStore';
import { createProgressTracker } from './progress';
import { shellUpdaterCalls } from './shellCalls';

export interface UpdateHandle {
  rid: number;
}

export interface PendingUpdate {
  version: string;
  notes: string;
  handle: UpdateHandle;
  // Velmo was installed by the system's package manager, which installs the update too.
  packageManaged?: true;
}

// The outcome of the last install attempt: the step that failed ('notAuthentic': the package
// came but its signature does not verify, so nothing was installed), or 'restartWindows' when the
// package is installed but Windows must restart to finish (the app is then not restarted).
export type UpdateError = 'download' | 'notAuthentic' | 'install' | 'restartWindows';

// Who started a check: the page at start-up (a failure stays silent) or the user.
export type CheckOrigin = 'startup' | 'asked';

export interface UpdateState {
  checked: boolean;
  checking: boolean;
  pending: PendingUpdate | null;
  // The last check failed (no answer, a broken manifest…): it found nothing, yet it does not
  // mean this is the latest version. Null when it answered.
  checkFailure: CheckOrigin | null;
  installing: boolean;
  // Per cent while installing; null while the shell has sent no size; absent otherwise.
  progress?: number | null;
  error: UpdateError | null;
}

// The three shell commands the updates use.
export interface UpdaterCalls {
  check(): Promise<unknown>;
  downloadAndInstall(rid: number, onEvent: (message: unknown) => void): Promise<unknown>;
  restart(): Promise<unknown>;
}

export const initialUpdateState: UpdateState = {
  checked: false,
  checking: false,
  pending: null,
  checkFailure: null,
  installing: false,
  error: null,
};

// A check answer the page can use, or null.
export function pendingFromAnswer(answer: unknown): PendingUpdate | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { rid, version, body, packageManager } = answer as {
    rid?: unknown;
    version?: unknown;
    body?: unknown;
    packageManager?: unknown;
  };
  if (typeof rid !== 'number' || typeof version !== 'string') return null;
  const pending: PendingUpdate = { version, notes: typeof body === 'string' ? body : '', handle: { rid } };
  if (packageManager === true) pending.packageManaged = true;
  return pending;
}

// The install's refusal {"notAuthentic": true, "text": …}: the package's signature does not verify.
function refusedAsNotAuthentic(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { notAuthentic?: unknown }).notAuthentic === true;
}

// The install's answer: {"restartWindows": true} when Windows must restart to finish it.
function needsWindowsRestart(answer: unknown): boolean {
  return typeof answer === 'object' && answer !== null && (answer as { restartWindows?: unknown }).restartWindows === true;
}

export function createUpdateStore(calls: UpdaterCalls) {
  const store = createStore<UpdateState>(initialUpdateState);
  const { setState: merge } = store;

  // Download, install, restart. The outcome names the step that failed.
  async function runInstall(update: PendingUpdate): Promise<UpdateError | null> {
    const tracker = createProgressTracker();
    // Messages that arrive after the download has settled belong to a finished attempt: they must
    // not put a figure back into the state, nor into a retry that has started meanwhile.
    let downloading = true;
    let installed: unknown;
    try {
      installed = await calls.downloadAndInstall(update.handle.rid, (message) => {
        if (!downloading) return;
        const progress = tracker.apply(message);
        if (progress !== undefined) merge({ progress });
      });
    } catch (failure) {
      return refusedAsNotAuthentic(failure) ? 'notAuthentic' : 'download';
    } finally {
      downloading = false;
    }
    // Windows Installer replaces the running executable at the next Windows restart: restarting
    // the app now would only start the old build again.
    if (needsWindowsRestart(installed)) return 'restartWindows';
    try {
      await calls.restart();
    } catch {
      return 'install';
    }
    return null;
  }

  return {
    subscribe: store.subscribe,
    getState: store.getState,
    // A failed check counts as no update; only one the user asked for is reported as failed.
    async checkForUpdate(origin: CheckOrigin = 'asked'): Promise<void> {
      merge({ checking: true });
      let pending: PendingUpdate | null = null;
      let checkFailure: CheckOrigin | null = null;
      try {
        pending = pendingFromAnswer(await calls.check());
      } catch {
        checkFailure = origin;
      }
      merge({ pending, checkFailure, checked: true, checking: false });
    },
    async installUpdate(): Promise<void> {
      const { pending: update, installing } = store.getState();
      if (update === null || installing || update.packageManaged) return;
      merge({ installing: true, error: null, progress: 0 });
      const error = await runInstall(update);
      store.setState(({ progress: _done, ...rest }) => ({ ...rest, installing: false, error }));
    },
  };
}

export type UpdateStore = ReturnType<typeof createUpdateStore>;

const store = createUpdateStore(shellUpdaterCalls);

export const updateStore = {
  subscribe: store.subscribe,
  getState: store.getState,
};

export const checkForUpdate = (): Promise<void> => store.checkForUpdate('asked');
export const installUpdate = (): Promise<void> => store.installUpdate();

// Started once when the main view is first shown; never waits for anything else.
export function startUpdateCheck(): void {
  void store.checkForUpdate('startup');
}
