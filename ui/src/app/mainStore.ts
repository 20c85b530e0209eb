// The main view's state and every operation on it, in plain TypeScript. React only draws it (through
// useSyncExternalStore); keeping it here fixes the order of the first commands whatever React does
// with effects, and lets the logic run in node against a fake transport.
//
// This file wires the parts together; each part holds one concern's slice of the state (see
// mainState.ts) and its operations: svnSetup, workingCopy, fileDiff, tabs, history, actionRunner
// with wcActions, credentials, checkoutProjects and smallDialogs.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { createActionRunner } from './actionRunner';
import { createCheckoutAndProjects } from './checkoutProjects';
import { createCredentials } from './credentials';
import { createDialogs } from './smallDialogs';
import { createFileDiff } from './fileDiff';
import { createHistory } from './history';
import { createMainCell } from './mainState';
import type { KeyValueStore } from './storage';
import { createSvnSetup } from './svnSetup';
import { createTabs } from './tabs';
import { createWcActions } from './wcActions';
import { createWorkingCopy } from './workingCopy';

export type { Action, Outcome } from './actionRunner';
export type { CheckoutInitial } from './checkoutProjects';
export { canOpenExternal } from './fileDiff';
export { initialState, type MainState } from './mainState';
export { TAB_KEYS, type KeyPress, type TabKey } from './tabs';
export { vanishedWcText } from './workingCopy';

export interface MainDeps {
  storage: KeyValueStore;
  applyTheme(theme: unknown): void;
  startUpdateCheck(): void;
  reload(): void;
  // Where the keyboard shortcuts listen (the window); absent in tests that do not need them.
  keyTarget?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

export type MainStore = ReturnType<typeof createMainStore>;

export function createMainStore(deps: MainDeps) {
  const { storage } = deps;
  const cell = createMainCell(storage);
  const { get, set } = cell;
  let started = false;

  // The parts call one another through these links, made before every part exists: each link is
  // only followed once the store runs.
  const svnSetup = createSvnSetup(cell);
  const fileDiff = createFileDiff(cell);
  const credentials = createCredentials(cell, {
    repeat: (action, outcome) => runner.runAction(action, true, outcome),
    openServer: () => workingCopy.openServer(),
  });
  const workingCopy = createWorkingCopy(cell, storage, {
    dropFileDiff: fileDiff.drop,
    serverSeen: credentials.serverSeen,
  });
  const runner = createActionRunner(cell, {
    refreshWorkingCopy: workingCopy.refreshWorkingCopy,
    askForCredentials: credentials.askForCredentials,
  });
  const actions = createWcActions(cell, runner, workingCopy.selectedWithStatus);
  const history = createHistory(cell, credentials.askForCredentials);
  const tabs = createTabs(cell, { refresh: workingCopy.refresh, loadHistory: history.loadHistory });
  const checkout = createCheckoutAndProjects(cell, storage, {
    holdPairFor: credentials.holdPairFor,
    heldForAnotherServer: credentials.heldForAnotherServer,
    dropCredentials: credentials.dropCredentials,
    busyWhile: runner.busyWhile,
    openFolder: workingCopy.openFolder,
  });
  const dialogs = createDialogs(cell, {
    storage,
    applyTheme: deps.applyTheme,
    reload: deps.reload,
    refresh: workingCopy.refresh,
    busyWhile: runner.busyWhile,
  });

  const onKeyDown = (event: Event) => tabs.handleKey(event as KeyboardEvent);

  // The start-up commands, once the back end's pair is cleared (or its clearing failed).
  function startCommands(clearFailure: string | null): void {
    svnSetup.check();
    workingCopy.refresh();
    deps.startUpdateCheck();
    // After the refresh started, which empties the banner.
    if (clearFailure !== null) set({ bannerText: clearFailure });
  }

  return {
    getState: get,
    subscribe: cell.subscribe,

    // Start-up: first the back end's pair is cleared (a reloaded page no longer knows what it was
    // for); once that is answered each step is started in order and none waits for another, so the
    // next commands sent are svn_check, svn_status, svn_info and the update check. Runs once.
    start(): void {
      if (started) return;
      started = true;
      workingCopy.loadWpSource();
      deps.applyTheme(get().settings.theme);
      deps.keyTarget?.addEventListener('keydown', onKeyDown, { capture: true });
      svn.svn_set_credentials('', '', '').then(
        () => startCommands(null),
        (failure) => startCommands(errorText(failure)),
      );
    },
    stop(): void {
      deps.keyTarget?.removeEventListener('keydown', onKeyDown, { capture: true });
    },

    // The parts, each with its own operations: the views call them where they are.
    svnSetup,
    workingCopy,
    fileDiff,
    tabs,
    history,
    actionRunner: runner,
    wcActions: actions,
    credentials,
    checkoutProjects: checkout,
    smallDialogs: dialogs,
  };
}
