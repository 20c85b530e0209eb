// The action runner: one unit of work on the open working copy at a time, "busy" while it runs,
// its failure in the banner, a refresh after it (failed or not), the note it finished with in the
// banner, and the credentials prompt after an authorisation failure.
import { errorText } from '../bridge/ipc';
import { isAuthFailure } from './auth';
import type { MainCell } from './mainState';

// A unit of work of the action runner: invokes one or more commands and finishes or fails.
export type Action = () => Promise<unknown>;

// What an action may finish with: a text for the banner (svn's report of the conflicts an update
// left, the externals it left out under the stored pair), shown once the refresh after the action
// is in, since the refresh clears the banner.
export class BannerNote {
  constructor(readonly text: string) {}
}

// Told once whether a runner action finally went through: at once, or, after an authorisation
// failure, by its repeat (false when the credentials prompt is closed instead).
export type Outcome = (done: boolean) => void;

// A failure the page decides before any command has run: its text goes to the banner with no
// refresh (nothing changed) and never the credentials prompt.
export class Refusal {
  constructor(readonly text: string) {}
  toString(): string {
    return this.text;
  }
}

export interface RunnerState {
  busy: boolean;
  bannerText: string | null;
}

export const IDLE_RUNNER: RunnerState = { busy: false, bannerText: null };

export interface RunnerLinks {
  refreshWorkingCopy(path: string): Promise<void>;
  askForCredentials(action: Action, outcome: Outcome | null): void;
}

export function createActionRunner({ get, set }: MainCell, links: RunnerLinks) {
  async function runAction(action: Action, isRetry = false, outcome: Outcome | null = null): Promise<void> {
    if (get().wcPath === null) {
      outcome?.(false);
      return;
    }
    set({ busy: true, bannerText: null });
    try {
      const result = await action();
      outcome?.(true);
      const { wcPath } = get();
      if (wcPath !== null) await links.refreshWorkingCopy(wcPath);
      if (result instanceof BannerNote) {
        const shown = get().bannerText;
        set({ bannerText: shown === null ? result.text : `${shown}\n\n${result.text}` });
      }
    } catch (failure) {
      const text = errorText(failure);
      if (failure instanceof Refusal) {
        set({ bannerText: text });
        outcome?.(false);
      } else if (!isRetry && isAuthFailure(text)) {
        links.askForCredentials(action, outcome);
      } else {
        // A failed action may have changed the working copy already (a commit's delete step ran,
        // then the commit failed), or its folder may have gone from disk (the refresh closes it):
        // the list shows what is there now, and the action's own failure stays in the banner.
        const { wcPath } = get();
        if (wcPath !== null) await links.refreshWorkingCopy(wcPath);
        if (get().wcPath !== null) set({ bannerText: text });
        outcome?.(false);
      }
    } finally {
      set({ busy: false });
    }
  }

  // Runs the action `run` makes for the open working copy; with none open, nothing runs.
  function withWc(run: (wc: string) => Action, outcome: Outcome | null = null): Promise<void> {
    const wc = get().wcPath;
    if (wc === null) {
      outcome?.(false);
      return Promise.resolve();
    }
    return runAction(run(wc), false, outcome);
  }

  return {
    runAction,
    withWc,
    // A step that is not a runner action but shows busy and its failure the same way.
    async busyWhile(work: () => Promise<void>): Promise<void> {
      set({ busy: true, bannerText: null });
      try {
        await work();
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      } finally {
        set({ busy: false });
      }
    },
    clearBanner: () => set({ bannerText: null }),
  };
}
