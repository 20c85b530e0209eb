import { canOpenExternal, type MainState, type MainStore } from '../../app/mainStore';
import { ChangesView } from '../../views/changes/ChangesView';

// Changes tab: the main view's state and handlers handed to the Changes view; the external tool is
// offered only while canOpenExternal(state).
export function ChangesTab({ state, store }: { state: MainState; store: MainStore }) {
  return (
    <ChangesView
      items={state.statusItems}
      selected={state.selection}
      active={state.activePath}
      busy={state.busy}
      diffBase={state.diffBase}
      diffLocal={state.diffLocal}
      diffNotice={state.diffNotice}
      diffNote={state.diffNote}
      diffLoading={state.diffLoading}
      onToggle={store.workingCopy.toggleSelection}
      onToggleMany={store.workingCopy.toggleMany}
      onSelectActive={(path) => void store.fileDiff.selectActive(path)}
      onResolve={(path, choice) => void store.wcActions.resolve(path, choice)}
      onProps={store.smallDialogs.openProperties}
      onRevert={() => void store.wcActions.revertSelected()}
      onAdd={() => void store.wcActions.addSelected()}
      onLock={() => void store.wcActions.lockSelected()}
      onUnlock={() => void store.wcActions.unlockSelected()}
      onCommit={(message, committed) => void store.wcActions.commit(message, committed)}
      onOpenExternal={canOpenExternal(state) ? () => void store.fileDiff.openExternal() : undefined}
    />
  );
}
