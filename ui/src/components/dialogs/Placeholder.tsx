import { Modal } from '../Modal';

// Frame of a dialog whose contents are not drawn yet.
export function PlaceholderDialog({ title, className, onClose }: { title: string; className?: string; onClose: () => void }) {
  return (
    <Modal className={className} onOverlayClick={onClose}>
      <h2>{title}</h2>
      <div className="modal-actions">
        <button className="primary" onClick={onClose}>
          Cerrar
        </button>
      </div>
    </Modal>
  );
}
