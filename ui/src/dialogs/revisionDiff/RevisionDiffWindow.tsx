import { UnifiedDiffView } from '../../components/diff';
import { Modal } from '../../components/Modal';

// The revision diff window: the title as heading, "Cerrar", and the unified diff view (path = title,
// diff = text, loading, failed).
export function RevisionDiffWindow({
  title,
  text,
  loading,
  failed,
  onClose,
}: {
  title: string;
  text: string;
  loading: boolean;
  failed: boolean;
  onClose: () => void;
}) {
  return (
    <Modal className="wide" onOverlayClick={onClose}>
      <div className="modal-head">
        <h2>{title}</h2>
        <button onClick={onClose}>Cerrar</button>
      </div>
      <div className="modal-body">
        <UnifiedDiffView path={title} diff={text} loading={loading} failed={failed} />
      </div>
    </Modal>
  );
}
