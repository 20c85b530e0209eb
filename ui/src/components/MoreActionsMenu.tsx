import type { MainState, MainStore } from '../app/mainStore';
import { label } from '../app/labels';

// Each entry closes the menu before it acts.
export function MoreActionsMenu({ state, store }: { state: MainState; store: MainStore }) {
  const noWc = state.wcPath === null;
  const entry = (act: () => unknown) => () => {
    store.closeMenu();
    void act();
  };
  return (
    <>
      <div className="menu-scrim" onClick={store.closeMenu} />
      <div className="menu-pop" role="menu">
        <button role="menuitem" onClick={entry(store.openProjects)}>Proyectos…</button>
        <button role="menuitem" onClick={entry(store.openKeychain)}>Llavero…</button>
        <div className="menu-sep" />
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.cleanup)}>
          {label('cleanup')}
        </button>
        <button role="menuitem" disabled={state.busy} onClick={entry(store.openExport)}>
          {label('export')}
        </button>
        <div className="menu-sep" />
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.createPatch)}>
          Crear patch…
        </button>
        <button role="menuitem" disabled={noWc || state.busy} onClick={entry(store.applyPatch)}>
          Aplicar patch…
        </button>
        <button role="menuitem" disabled={noWc} onClick={entry(store.openRootProperties)}>
          Propiedades de la raíz…
        </button>
      </div>
    </>
  );
}
