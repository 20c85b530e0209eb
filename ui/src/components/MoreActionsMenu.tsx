import type { MainState, MainStore } from '../app/mainStore';
import { label } from '../app/labels';

// Each entry closes the menu before it acts.
export function MoreActionsMenu({ state, store }: { state: MainState; store: MainStore }) {
  const noWc = state.wcPath === null;
  const entry = (act: () => unknown) => () => {
    store.smallDialogs.closeMenu();
    void act();
  };
  return (
    <>
      <div className="menu-scrim" onClick={store.smallDialogs.closeMenu} />
      <div className="menu-pop" role="menu">
        <button role="menuitem" onClick={entry(store.checkoutProjects.openProjects)}>Proyectos…</button>
        <button role="menuitem" onClick={entry(store.credentials.openKeychain)}>Llavero…</button>
        <div className="menu-sep" />
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.wcActions.cleanup)}>
          {label('cleanup')}
        </button>
        <button role="menuitem" disabled={state.busy} onClick={entry(store.smallDialogs.openExport)}>
          {label('export')}
        </button>
        <div className="menu-sep" />
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.wcActions.createPatch)}>
          Crear patch…
        </button>
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.wcActions.applyPatch)}>
          Aplicar patch…
        </button>
        <button role="menuitem" disabled={noWc} onClick={entry(store.smallDialogs.openRootProperties)}>
          Propiedades de la raíz…
        </button>
      </div>
    </>
  );
}
