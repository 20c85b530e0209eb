// The header's update button and the Update dialog. Both only draw the shared update state;
// release notes come from the network and are shown as text (line breaks kept), never as HTML.
import { Fragment, useSyncExternalStore } from 'react';
import { Modal } from '../components/Modal';
import { texts, updateButtonLabel, updateDialogModel } from './dialogModel';
import { installUpdate, updateStore, type UpdateState } from './updateStore';

export function useUpdateState(): UpdateState {
  return useSyncExternalStore(updateStore.subscribe, updateStore.getState, updateStore.getState);
}

export function UpdateButton({ onOpen }: { onOpen: () => void }) {
  const label = updateButtonLabel(useUpdateState());
  if (label === null) return null;
  return (
    <button className="update-btn" onClick={onOpen}>
      {label}
    </button>
  );
}

function NotesText({ notes }: { notes: string }) {
  const lines = notes.split(/\r\n|\r|\n/);
  return (
    <p className="update-notes">
      {lines.map((line, i) => (
        <Fragment key={i}>
          {i > 0 && <br />}
          {line}
        </Fragment>
      ))}
    </p>
  );
}

export function UpdateDialogView({
  state,
  onClose,
  onInstall,
}: {
  state: UpdateState;
  onClose: () => void;
  onInstall: () => void;
}) {
  const model = updateDialogModel(state);
  if (model === null) return null;
  return (
    <Modal className="about" onOverlayClick={model.overlayCloses ? onClose : undefined}>
      <h2>{model.heading}</h2>
      <p className="muted">{texts.available}</p>
      {model.notes !== null ? <NotesText notes={model.notes} /> : <p className="muted">{texts.noNotes}</p>}
      {model.progressText !== null && <p className="muted">{model.progressText}</p>}
      {model.errorText !== null && <p className="update-error">{model.errorText}</p>}
      {model.noticeText !== null && <p className="update-notice">{model.noticeText}</p>}
      <p className="muted">{model.installOffered ? texts.warning : texts.packageManager}</p>
      <div className="modal-actions">
        <button disabled={model.buttonsDisabled} onClick={onClose}>
          {texts.notNow}
        </button>
        {model.installOffered && (
          <button className="primary" disabled={model.buttonsDisabled} onClick={onInstall}>
            {model.primaryLabel}
          </button>
        )}
      </div>
    </Modal>
  );
}

// Mounted by the main view while its update-dialog flag is set.
export function UpdateDialog({ onClose }: { onClose: () => void }) {
  const state = useUpdateState();
  return <UpdateDialogView state={state} onClose={onClose} onInstall={() => void installUpdate()} />;
}
