import { Modal } from '../Modal';

// The revision diff window's frame; its body holds the unified diff view (path = title, diff = text,
// loading).
export function RevisionDiffWindow({
  title,
  onClose,
}: {
  title: string;
  text: string;
  loading: boolean;
  onClose: () => void;
}) {
  return (
    <Modal className="wide" onOverlayClick={onClose}>
      <div className="modal-head">
        <h2>{title}</h2>
        <button onClick={onClose}>Cerrar</button>
      </div>
      <div className="modal-body" />
    </Modal>
  );
}
