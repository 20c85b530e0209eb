import type { MainState } from '../../app/mainStore';
import { RepoBrowser } from '../../views/repo/RepoBrowser';

// Repository tab: the browser gets root = wcInfo.root and start = wcInfo.url, else the root.
export function RepoTab({ state }: { state: MainState }) {
  if (!state.wcInfo?.root) {
    return <p className="muted notice-padded">Abre una working copy para explorar su repositorio.</p>;
  }
  return <RepoBrowser root={state.wcInfo.root} url={state.wcInfo.url} />;
}
