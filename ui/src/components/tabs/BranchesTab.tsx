import type { MainState, MainStore } from '../../app/mainStore';

// Branches tab: currentUrl = wcInfo.url, root = wcInfo.root or "", busy; handlers
// onCreateBranch = store.createBranch, onSwitch = store.switchTo, onMergePreview = store.mergePreview,
// onMerge = store.merge.
export function BranchesTab({ state }: { state: MainState; store: MainStore }) {
  if (!state.wcInfo?.url) {
    return <p className="muted notice-padded">Abre una working copy para gestionar ramas y merges.</p>;
  }
  return <div className="branch-tools" />;
}
