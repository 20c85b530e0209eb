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
      onToggle={store.toggleSelection}
      onToggleMany={store.toggleMany}
      onSelectActive={(path) => void store.selectActive(path)}
      onResolve={(path, choice) => void store.resolve(path, choice)}
      onProps={store.openProperties}
      onRevert={() => void store.revertSelected()}
      onAdd={() => void store.addSelected()}
      onLock={() => void store.lockSelected()}
      onUnlock={() => void store.unlockSelected()}
      onCommit={(message, committed) => void store.commit(message, committed)}
      onOpenExternal={canOpenExternal(state) ? () => void store.openExternal() : undefined}
    />
  );
}
