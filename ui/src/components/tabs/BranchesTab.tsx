import type { MainState, MainStore } from '../../app/mainStore';
import { BranchesView } from '../../views/branches/BranchesView';

export function BranchesTab({ state, store }: { state: MainState; store: MainStore }) {
  if (!state.wcInfo?.url) {
    return <p className="muted notice-padded">Abre una working copy para gestionar ramas y merges.</p>;
  }
  return (
    <BranchesView
      currentUrl={state.wcInfo.url}
      root={state.wcInfo.root ?? ''}
      busy={state.busy}
      createBranch={store.wcActions.createBranch}
      switchTo={store.wcActions.switchTo}
      mergePreview={store.wcActions.mergePreview}
      merge={store.wcActions.merge}
    />
  );
}
