import { useState } from 'react';
import { pickFolder } from '../../bridge/plugins';
import { Modal } from '../../components/Modal';
import { canExport, exportButtonText, exportRequest } from './exportModel';

export interface ExportDialogProps {
  defaultSrc: string;
  busy: boolean;
  onClose: () => void;
  onExport: (source: string, destination: string) => void;
}

// Writes a clean copy of a URL or working copy, without .svn folders, into a local folder. The
// back end accepts an existing destination only when it is an empty folder.
export function ExportDialog({ defaultSrc, busy, onClose, onExport }: ExportDialogProps) {
  const [source, setSource] = useState(() => (typeof defaultSrc === 'string' ? defaultSrc : ''));
  const [destination, setDestination] = useState('');

  const choose = async () => {
    try {
      const folder = await pickFolder();
      if (folder !== null) setDestination(folder);
    } catch {
      // A picker that cannot open leaves the field as it was, like a cancelled one.
    }
  };
  const submit = () => {
    const r = exportRequest({ source, destination });
    onExport(r.source, r.destination);
  };

  return (
    <Modal onOverlayClick={onClose}>
      <h2>Export (árbol limpio, sin .svn)</h2>
      <label>
        Origen (URL o working copy)
        <input type="text" value={source} onChange={(e) => setSource(e.target.value)} />
      </label>
      <label>
        Carpeta destino
        <div className="row">
          <input type="text" placeholder="C:\…" value={destination} onChange={(e) => setDestination(e.target.value)} />
          <button type="button" onClick={() => void choose()}>
            Elegir…
          </button>
        </div>
      </label>
      <div className="modal-actions">
        <button disabled={busy} onClick={onClose}>
          Cancelar
        </button>
        <button className="primary" disabled={!canExport({ source, destination }, busy)} onClick={submit}>
          {exportButtonText(busy)}
        </button>
      </div>
    </Modal>
  );
}
