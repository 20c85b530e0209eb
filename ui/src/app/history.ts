// The History tab: the log of the open working copy, and the revision diff window it opens (one
// revision's changes, or a range of revisions compared).
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import type { LogEntry } from '../bridge/types';
import type { Action, Outcome } from './actionRunner';
import { isAuthFailure } from './auth';
import type { MainCell } from './mainState';

export interface HistoryState {
  logEntries: LogEntry[];
  logLoading: boolean;
  rangeFrom: string;
  rangeTo: string;
  diffWindowTitle: string | null;
  diffWindowText: string;
  // The diff of the window's latest request could not be loaded (its failure is in the banner).
  diffWindowFailed: boolean;
  diffWindowLoading: boolean;
}

export const NO_HISTORY: HistoryState = {
  logEntries: [],
  logLoading: false,
  rangeFrom: '',
  rangeTo: '',
  diffWindowTitle: null,
  diffWindowText: '',
  diffWindowFailed: false,
  diffWindowLoading: false,
};

const isBlank = (text: string) => text.trim() === '';

export function createHistory({ get, set }: MainCell, askForCredentials: (action: Action, outcome: Outcome | null) => void) {
  // Latest request of the revision diff window; older answers are dropped.
  let diffWindowRequest = 0;

  async function loadHistory(): Promise<void> {
    const path = get().wcPath;
    if (path === null) return;
    set({ logLoading: true });
    try {
      set({ logEntries: await svn.svn_log(path, 50) });
    } catch (failure) {
      const text = errorText(failure);
      if (isAuthFailure(text)) askForCredentials(loadHistory, null);
      else set({ bannerText: text });
    } finally {
      set({ logLoading: false });
    }
  }

  const diffTarget = () => get().wcInfo?.root ?? get().wcPath;

  async function fillDiffWindow(title: string, load: () => Promise<string>): Promise<void> {
    const request = ++diffWindowRequest;
    set({ diffWindowTitle: title, diffWindowText: '', diffWindowFailed: false, diffWindowLoading: true });
    try {
      const text = await load();
      if (request === diffWindowRequest) set({ diffWindowText: text });
    } catch (failure) {
      if (request === diffWindowRequest) set({ bannerText: errorText(failure), diffWindowFailed: true });
    } finally {
      if (request === diffWindowRequest) set({ diffWindowLoading: false });
    }
  }

  return {
    loadHistory,
    setRangeFrom: (text: string) => set({ rangeFrom: text }),
    setRangeTo: (text: string) => set({ rangeTo: text }),
    canCompare: () => !isBlank(get().rangeFrom) && !isBlank(get().rangeTo),
    async showRevision(revision: string): Promise<void> {
      const target = diffTarget();
      if (target === null) return;
      await fillDiffWindow(`Cambios de r${revision}`, () => svn.svn_diff_change(target, revision));
    },
    async compareRange(): Promise<void> {
      const target = diffTarget();
      const { rangeFrom, rangeTo } = get();
      if (target === null || isBlank(rangeFrom) || isBlank(rangeTo)) return;
      await fillDiffWindow(`Diff r${rangeFrom} → r${rangeTo}`, () =>
        svn.svn_diff_revs(target, rangeFrom.trim(), rangeTo.trim()),
      );
    },
    closeDiffWindow(): void {
      diffWindowRequest++;
      set({ diffWindowTitle: null, diffWindowLoading: false });
    },
  };
}
