import { useState } from 'react';
import { projectText } from '../../app/projects';
import { pickFolder } from '../../bridge/plugins';
import { Modal } from '../../components/Modal';
import { canCheckout, checkoutButtonText, checkoutRequest, showsWordPressLayout } from './checkoutModel';

export interface CheckoutDialogProps {
  busy: boolean;
  initialUrl: string;
  initialDir: string;
  initialUsername: string;
  onClose: () => void;
  onCheckout: (url: string, dir: string, username: string | null, password: string | null, wordpressLayout: boolean) => void;
}

// Makes a working copy of a repository URL in a folder. The initial values are read once, when the
// dialog is shown; the password is never prefilled and only handed on.
export function CheckoutDialog({ busy, initialUrl, initialDir, initialUsername, onClose, onCheckout }: CheckoutDialogProps) {
  const [url, setUrl] = useState(() => projectText(initialUrl));
  const [dir, setDir] = useState(() => projectText(initialDir));
  const [username, setUsername] = useState(() => projectText(initialUsername));
  const [password, setPassword] = useState('');
  const [wordpressLayout, setWordpressLayout] = useState(true);

  const choose = async () => {
    try {
      const folder = await pickFolder();
      if (folder !== null) setDir(folder);
    } catch {
      // A picker that cannot open leaves the field as it was, like a cancelled one.
    }
  };
  const submit = () => {
    const r = checkoutRequest({ url, dir, username, password, wordpressLayout });
    onCheckout(r.url, r.dir, r.username, r.password, r.wordpressLayout);
  };

  return (
    <Modal onOverlayClick={onClose}>
      <h2>Checkout</h2>
      <label>
        URL del repositorio
        <input
          type="text"
          autoFocus
          placeholder="https://… o svn://… o file:///…"
          value={url}
          onChange={(e) => setUrl(e.target.value)}
        />
      </label>
      <label>
        Carpeta destino
        <div className="row">
          <input type="text" placeholder="C:\…" value={dir} onChange={(e) => setDir(e.target.value)} />
          <button type="button" onClick={() => void choose()}>
            Elegir…
          </button>
        </div>
      </label>
      <div className="row">
        <label className="grow">
          Usuario (opcional)
          <input type="text" value={username} onChange={(e) => setUsername(e.target.value)} />
        </label>
        <label className="grow">
          Contraseña
          <input type="password" autoComplete="off" value={password} onChange={(e) => setPassword(e.target.value)} />
        </label>
      </div>
      {showsWordPressLayout(url) && (
        <label className="check">
          <input type="checkbox" checked={wordpressLayout} onChange={(e) => setWordpressLayout(e.target.checked)} />
          <span>
            Repositorio de WordPress.org: bajar solo trunk y assets
            <span className="muted"> (tags/ tiene una copia por versión publicada)</span>
          </span>
        </label>
      )}
      <div className="modal-actions">
        <button disabled={busy} onClick={onClose}>
          Cancelar
        </button>
        <button className="primary" disabled={!canCheckout({ url, dir }, busy)} onClick={submit}>
          {checkoutButtonText(busy)}
        </button>
      </div>
    </Modal>
  );
}
