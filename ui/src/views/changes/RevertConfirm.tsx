// The question a revert asks first: how many paths lose their local changes, and that nothing
// brings them back. Cancel, or a click beside the box, keeps everything.
import { Modal } from '../../components/Modal';
import { revertQuestion } from './changesModel';

export interface RevertConfirmProps {
  count: number;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

export function RevertConfirm({ count, busy, onCancel, onConfirm }: RevertConfirmProps) {
  return (
    <Modal className="revert-confirm" onOverlayClick={onCancel}>
      <h2>¿Revertir los cambios?</h2>
      <p>{revertQuestion(count)}</p>
      <div className="modal-actions">
        <button onClick={onCancel}>Cancelar</button>
        <button className="primary" disabled={busy} onClick={onConfirm}>
          Revert
        </button>
      </div>
    </Modal>
  );
}
