import type { MainState, MainStore } from '../app/mainStore';
import { label } from '../app/labels';
import { AboutIcon, DownloadIcon, FolderIcon, MoreIcon, RefreshIcon, SettingsIcon, SyncIcon } from './icons';
import { MoreActionsMenu } from './MoreActionsMenu';
import { UpdateButton } from '../updates';

export function Header({ state, store }: { state: MainState; store: MainStore }) {
  const noWc = state.wcPath === null;
  return (
    <header>
      <div className="title">
        <b>Velmo</b>
        {state.svnVersion !== null && <span>· svn {state.svnVersion}</span>}
      </div>
      <div className="wc-path" title={state.wcPath ?? ''}>
        {state.wcPath ?? label('noWc')}
      </div>
      <div className="actions">
        <button className="icon-btn" title={label('open')} disabled={state.busy} onClick={() => void store.workingCopy.openWorkingCopy()}>
          <FolderIcon />
        </button>
        <button className="icon-btn" title={label('checkout')} disabled={state.busy} onClick={store.checkoutProjects.openCheckout}>
          <DownloadIcon />
        </button>
        <button className="icon-btn" title={label('update')} disabled={noWc || state.busy} onClick={() => void store.wcActions.update()}>
          <SyncIcon />
        </button>
        <button className="icon-btn" title={label('refresh')} disabled={noWc || state.busy} onClick={store.workingCopy.refresh}>
          <RefreshIcon />
        </button>
        <span className="toolbar-divider" />
        <div className="menu-wrap">
          <button className={state.menuOpen ? 'icon-btn on' : 'icon-btn'} title="Más acciones" onClick={store.smallDialogs.toggleMenu}>
            <MoreIcon />
          </button>
          {state.menuOpen && <MoreActionsMenu state={state} store={store} />}
        </div>
        <UpdateButton onOpen={store.smallDialogs.openUpdate} />
        <button className="icon-btn" title={label('settings')} onClick={store.smallDialogs.openSettings}>
          <SettingsIcon />
        </button>
        <button className="icon-btn" title="Acerca de" onClick={store.smallDialogs.openAbout}>
          <AboutIcon />
        </button>
      </div>
    </header>
  );
}
