// The main view's state as one record, made of the parts' own slices (each part of the main store
// declares what it holds), and the cell every part reads and changes it through: one record, one
// set of listeners, told after every change.
import type { CheckoutState } from './checkoutProjects';
import type { CredentialsState } from './credentials';
import type { DialogsState } from './smallDialogs';
import type { FileDiffState } from './fileDiff';
import type { HistoryState } from './history';
import type { RunnerState } from './actionRunner';
import type { SvnSetupState } from './svnSetup';
import type { TabsState } from './tabs';
import type { WorkingCopyState } from './workingCopy';
import { NO_CHECKOUT } from './checkoutProjects';
import { NO_CREDENTIALS } from './credentials';
import { closedDialogs } from './smallDialogs';
import { NO_FILE_DIFF } from './fileDiff';
import { NO_HISTORY } from './history';
import { IDLE_RUNNER } from './actionRunner';
import { SVN_UNCHECKED } from './svnSetup';
import { FIRST_TAB } from './tabs';
import { storedWorkingCopy } from './workingCopy';
import { createStore } from './createStore';
import type { KeyValueStore } from './storage';
import { isWordPressOrgUrl } from './wordpress';

export interface MainState
  extends SvnSetupState,
    WorkingCopyState,
    FileDiffState,
    TabsState,
    HistoryState,
    RunnerState,
    CheckoutState,
    DialogsState,
    CredentialsState {
  // Derived, recomputed on every change.
  isWordPressRepo: boolean;
  loading: boolean;
}

function derive(state: MainState): MainState {
  const isWordPressRepo = isWordPressOrgUrl(state.wcInfo?.root ?? state.wcInfo?.url ?? null);
  const loading =
    state.busy ||
    state.logLoading ||
    state.diffLoading ||
    state.diffWindowLoading ||
    state.installingSvn ||
    state.credentialsBusy ||
    state.wpBusy;
  const activeTab = !isWordPressRepo && state.activeTab === 'wordpress' ? 'changes' : state.activeTab;
  return { ...state, isWordPressRepo, loading, activeTab };
}

export function initialState(storage: KeyValueStore): MainState {
  return derive({
    ...SVN_UNCHECKED,
    ...storedWorkingCopy(storage),
    ...NO_FILE_DIFF,
    ...FIRST_TAB,
    ...NO_HISTORY,
    ...IDLE_RUNNER,
    ...NO_CHECKOUT,
    ...closedDialogs(storage),
    ...NO_CREDENTIALS,
    isWordPressRepo: false,
    loading: false,
  });
}

// The one state record of the main view, shared by the store's parts.
export interface MainCell {
  get(): MainState;
  set(patch: Partial<MainState>): void;
  subscribe(listener: () => void): () => void;
}

export function createMainCell(storage: KeyValueStore): MainCell {
  const store = createStore(initialState(storage), derive);
  return { get: store.getState, set: store.setState, subscribe: store.subscribe };
}
