// The repository browser: breadcrumb, listing error, rows; a file row opens the file dialog. Only
// the rows in view are drawn (WindowedList), sorted once per listing.
import { useEffect, useMemo } from 'react';
import type { ListEntry } from '../../bridge/types';
import { WindowedList } from '../../components/windowed/WindowedList';
import { rowLayout } from '../../components/windowed/rowWindow';
import { BrowserModel } from './browserModel';
import { FileDialog } from './FileDialog';
import { useModel } from '../../components/useModel';
import { breadcrumb, sortEntries } from './repoModel';

// A listing row's height in px; `.repo-list li` in app.css gives rows this height.
export const REPO_ROW_HEIGHT = 24;

export function RepoBrowser({ root, url }: { root: string; url: string | null }) {
  const [state, model] = useModel(() => new BrowserModel(root, url));
  useEffect(() => model.setRoot(root), [model, root]);
  const crumbs = breadcrumb(state.root, state.currentUrl);
  const entries = useMemo(() => sortEntries(state.entries), [state.entries]);
  const layout = useMemo(() => rowLayout(entries.length, () => REPO_ROW_HEIGHT), [entries]);
  const renderRow = (index: number) => {
    const entry: ListEntry = entries[index];
    return (
      <li key={entry.name} onClick={() => model.openEntry(entry)}>
        <span className="badge">{entry.kind === 'dir' ? '📁' : '📄'}</span>
        <span className="path">{entry.name}</span>
        <span className="muted rev">{entry.revision ? `r${entry.revision}` : ''}</span>
        <span className="muted author">{entry.author ?? ''}</span>
      </li>
    );
  };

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
        <WindowedList className="repo-list" layout={layout} renderRow={renderRow} />
      )}
      {state.openFile !== null && <FileDialog key={state.openFile} url={state.openFile} onClose={model.closeFile} />}
    </div>
  );
}
