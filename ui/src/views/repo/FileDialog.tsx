// A repository file in a wide dialog: its newest content, its blame and its newest revisions.
import { languageOfPath, ReadOnlyEditor } from '../../editor';
import { Modal } from '../../components/Modal';
import { RevisionList } from '../../components/revisions/RevisionList';
import { BlameView } from './BlameView';
import { FileDialogModel, type FileTab } from './fileDialogModel';
import { useModel } from '../../components/useModel';
import { lastSegment } from './repoModel';

const TABS: { tab: FileTab; label: string }[] = [
  { tab: 'content', label: 'Contenido' },
  { tab: 'blame', label: 'Blame' },
  { tab: 'log', label: 'Log' },
];

export function FileDialog({ url, onClose }: { url: string; onClose: () => void }) {
  const [state, model] = useModel(() => new FileDialogModel(url));
  return (
    <Modal className="wide" onOverlayClick={onClose}>
      <div className="modal-head">
        <h2>{lastSegment(url)}</h2>
        <button onClick={onClose}>Cerrar</button>
      </div>
      <nav className="tabs">
        {TABS.map(({ tab, label }) => (
          <button key={tab} className={state.tab === tab ? 'on' : ''} onClick={() => model.choose(tab)}>
            {label}
          </button>
        ))}
      </nav>
      {/* The blame's own box scrolls (it draws only the lines in view), so the body does not. */}
      <div className={state.tab === 'blame' ? 'modal-body windowed' : 'modal-body'}>
        {state.error !== null && <div className="banner error">{state.error}</div>}
        {state.tab === 'content' &&
          (state.loading ? (
            <p className="muted">Cargando…</p>
          ) : state.contentNotice !== null ? (
            <p className="muted">{state.contentNotice}</p>
          ) : (
            <ReadOnlyEditor value={state.content} language={languageOfPath(url)} />
          ))}
        {state.tab === 'blame' && <BlameView lines={state.blame} loading={state.loading} />}
        {state.tab === 'log' && <RevisionList entries={state.log} loading={state.loading} />}
      </div>
    </Modal>
  );
}
