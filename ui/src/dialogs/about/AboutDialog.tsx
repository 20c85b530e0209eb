import { useEffect, useState } from 'react';
import { appVersion } from '../../bridge/plugins';
import { Modal } from '../../components/Modal';
import { checkForUpdate, useUpdateState } from '../../updates';
import type { UpdateState } from '../../updates/updateStore';
import { MAKER_SITE_LABEL, checkButton, checkLine, fetchVersion, openMakerSite, versionLine } from './aboutModel';

export function AboutDialog({ onClose }: { onClose: () => void }) {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let shown = true;
    void fetchVersion(appVersion).then((text) => {
      if (shown) setVersion(text);
    });
    return () => {
      shown = false;
    };
  }, []);
  const updates = useUpdateState();
  return (
    <AboutDialogView
      version={version}
      updates={updates}
      onClose={onClose}
      onCheck={() => void checkForUpdate()}
      onOpenSite={() => void openMakerSite()}
    />
  );
}

export function AboutDialogView({
  version,
  updates,
  onClose,
  onCheck,
  onOpenSite,
}: {
  version: string;
  updates: UpdateState;
  onClose: () => void;
  onCheck: () => void;
  onOpenSite: () => void;
}) {
  const check = checkButton(updates);
  const line = checkLine(updates);
  return (
    <Modal className="about" onOverlayClick={onClose}>
      <h2>Velmo</h2>
      <p className="muted">{versionLine(version)}</p>
      <p className="about-credit">
        Hecho por Dorlemix para quienes publican plugins de WordPress.
        <br />
        <button className="linklike" onClick={onOpenSite}>
          {MAKER_SITE_LABEL}
        </button>
      </p>
      {line !== null && <p className="muted">{line}</p>}
      <div className="modal-actions">
        <button disabled={check.disabled} onClick={onCheck}>
          {check.label}
        </button>
        <button className="primary" onClick={onClose}>
          Cerrar
        </button>
      </div>
    </Modal>
  );
}
