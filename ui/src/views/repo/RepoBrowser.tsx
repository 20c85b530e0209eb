// The repository browser: breadcrumb, listing error, rows; a file row opens the file dialog.
import { useEffect } from 'react';
import { BrowserModel } from './browserModel';
import { FileDialog } from './FileDialog';
import { useModel } from './observable';
import { breadcrumb, sortEntries } from './repoModel';

export function RepoBrowser({ root, url }: { root: string; url: string | null }) {
  const [state, model] = useModel(() => new BrowserModel(root, url));
  useEffect(() => model.setRoot(root), [model, root]);
  const crumbs = breadcrumb(state.root, state.currentUrl);

  return (
    <div className="repo-browser">
      <div className="breadcrumb">
        {crumbs.map((crumb, i) => (
          <span key={i}>
            {i > 0 && ' / '}
            <button onClick={() => model.navigate(crumb.url)}>{crumb.label}</button>
          </span>
        ))}
      </div>
      {state.listingError !== null && (
        <div className="banner error" onClick={model.clearError}>
          {state.listingError}
        </div>
      )}
      {state.listing ? (
        <p className="muted">Cargando…</p>
      ) : state.entries.length === 0 ? (
        <p className="muted">(directorio vacío)</p>
      ) : (
        <ul className="repo-list">
          {sortEntries(state.entries).map((entry) => (
            <li key={entry.name} onClick={() => model.openEntry(entry)}>
              <span className="badge">{entry.kind === 'dir' ? '📁' : '📄'}</span>
              <span className="path">{entry.name}</span>
              <span className="muted rev">{entry.revision ? `r${entry.revision}` : ''}</span>
              <span className="muted author">{entry.author ?? ''}</span>
            </li>
          ))}
        </ul>
      )}
      {state.openFile !== null && <FileDialog key={state.openFile} url={state.openFile} onClose={model.closeFile} />}
    </div>
  );
}
