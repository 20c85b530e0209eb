import type { MainState, MainStore } from '../../app/mainStore';

// Changes tab: the selection's bulk actions over the status list and the commit box on the left,
// the diff of the active file on the right. The list, the commit box and the diff view are drawn
// from the state and handlers below (onToggle = store.toggleSelection, onToggleMany =
// store.toggleMany, onSelectActive = store.selectActive, onResolve = store.resolve, onProps =
// store.openProperties, onCommit = store.commit, onOpenExternal = store.openExternal, given only
// while canOpenExternal(state)).
export function ChangesTab({ state, store }: { state: MainState; store: MainStore }) {
  const count = state.selection.length;
  return (
    <div className="split">
      <div className="left">
        {count > 0 && (
          <div className="bulk-actions">
            <button disabled={state.busy} onClick={() => void store.revertSelected()}>
              Revert ({count})
            </button>
            <button disabled={state.busy} onClick={() => void store.addSelected()}>
              Add
            </button>
            <button disabled={state.busy} onClick={() => void store.lockSelected()}>
              Lock
            </button>
            <button disabled={state.busy} onClick={() => void store.unlockSelected()}>
              Unlock
            </button>
          </div>
        )}
      </div>
      <div className="right" />
    </div>
  );
}
