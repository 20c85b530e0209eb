import { useState } from 'react';
import { Modal } from './Modal';

// Asks for the credentials an operation was refused for. The password is handed on exactly as
// typed and never kept by the page: its field is empty each time the prompt is shown, while the
// user field starts with `initialUser` (the name last typed for this server, or the project's).
export function CredentialsPrompt({
  url,
  busy,
  initialUser,
  onClose,
  onSubmit,
}: {
  url: string;
  busy: boolean;
  initialUser: string;
  onClose: () => void;
  onSubmit: (username: string, password: string) => void;
}) {
  const [username, setUsername] = useState(initialUser);
  const [password, setPassword] = useState('');
  const canSubmit = !busy && username.trim() !== '';
  return (
    <Modal onOverlayClick={onClose}>
      <h2>Autenticación</h2>
      <p className="muted">El repositorio pide credenciales:</p>
      <div className="repo-line muted" title={url}>
        {url}
      </div>
      <label>
        Usuario
        <input type="text" autoFocus value={username} onChange={(e) => setUsername(e.target.value)} />
      </label>
      <label>
        Contraseña
        <input type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
      </label>
      <div className="modal-actions">
        <button disabled={busy} onClick={onClose}>
          Cancelar
        </button>
        <button className="primary" disabled={!canSubmit} onClick={() => onSubmit(username, password)}>
          {busy ? 'Verificando…' : 'Entrar'}
        </button>
      </div>
    </Modal>
  );
}
