import { useEffect, useState, useSyncExternalStore } from 'react';
import { realmHost } from '../../bridge/realm';
import { Modal } from '../../components/Modal';
import {
  URL_PLACEHOLDER,
  cacheLabel,
  canSave,
  isPlainTextCache,
  createKeychainDialog,
  keychainBridgeCalls,
  userLabel,
  type KeychainDialogModel,
  type KeychainState,
} from './keychainModel';

export interface KeychainDialogProps {
  onClose: () => void;
  onCredentialsSet?: (username: string, url: string) => boolean | void;
}

// Mounted by the main view while the keychain is open; each mount starts afresh and reads the list.
export function KeychainDialog({ onClose, onCredentialsSet }: KeychainDialogProps) {
  const [model] = useState(() => createKeychainDialog(keychainBridgeCalls, { onCredentialsSet }));
  useEffect(() => {
    void model.open();
    return () => model.close();
  }, [model]);
  const state = useSyncExternalStore(model.subscribe, model.getState, model.getState);
  return <KeychainDialogView state={state} model={model} onClose={onClose} />;
}

function EntryList({ state, model }: { state: KeychainState; model: KeychainDialogModel }) {
  if (state.entries === null) return <p className="muted">Leyendo…</p>;
  if (state.entries.length === 0) return <p className="muted">No hay ninguna credencial guardada todavía.</p>;
  return (
    <ul className="keychain-list">
      {state.entries.map((entry, i) => {
        const secret = state.revealed.get(entry.realm);
        return (
          <li key={`${i}:${entry.realm}`}>
            <div className="keychain-row">
              <span className="keychain-host">{realmHost(entry.realm)}</span>
              <span className="keychain-user">{userLabel(entry.username)}</span>
              <span className={isPlainTextCache(entry.cache) ? 'keychain-cache warn' : 'keychain-cache'}>
                {cacheLabel(entry.cache)}
              </span>
            </div>
            <div className="keychain-realm" title={entry.realm}>
              {entry.realm}
            </div>
            <div className="keychain-actions">
              {secret === undefined ? (
                <button onClick={() => void model.reveal(entry.realm)}>Mostrar contraseña</button>
              ) : (
                <>
                  <code className="keychain-secret">{secret}</code>
                  <button onClick={() => model.hide(entry.realm)}>Ocultar</button>
                </>
              )}
              <button disabled={state.busy} onClick={() => void model.forget(entry.realm)}>
                Olvidar
              </button>
            </div>
          </li>
        );
      })}
    </ul>
  );
}

function AddForm({ state, model }: { state: KeychainState; model: KeychainDialogModel }) {
  return (
    <div className="keychain-add">
      <label>
        URL del repositorio
        <input
          type="text"
          autoFocus
          placeholder={URL_PLACEHOLDER}
          value={state.newUrl}
          onChange={(e) => model.setNewUrl(e.target.value)}
        />
      </label>
      <div className="row">
        <label className="grow">
          Usuario
          <input type="text" value={state.newUser} onChange={(e) => model.setNewUser(e.target.value)} />
        </label>
        <label className="grow">
          Contraseña
          <input type="password" value={state.newPassword} onChange={(e) => model.setNewPassword(e.target.value)} />
        </label>
      </div>
      <p className="muted">
        Velmo se conecta una vez para comprobarlas. Si el servidor las acepta, <code>svn</code> las guarda en el llavero
        del sistema si hay uno (en Windows, cifradas con tu cuenta); si no, según su configuración, guarda la contraseña
        en claro en ~/.subversion/auth o solo el usuario.
      </p>
      <div className="modal-actions">
        <button disabled={state.busy} onClick={model.cancelAdd}>
          Cancelar
        </button>
        <button className="primary" disabled={!canSave(state)} onClick={() => void model.save()}>
          {state.busy ? 'Comprobando…' : 'Guardar'}
        </button>
      </div>
    </div>
  );
}

export function KeychainDialogView({
  state,
  model,
  onClose,
}: {
  state: KeychainState;
  model: KeychainDialogModel;
  onClose: () => void;
}) {
  return (
    <Modal className="keychain" onOverlayClick={onClose}>
      <h2>Llavero</h2>
      <p className="muted">
        Las credenciales que <code>svn</code> tiene guardadas en este equipo. Velmo no mantiene un almacén propio: lee y
        escribe el del sistema.
      </p>
      {state.error !== null && <p className="banner error">{state.error}</p>}
      {state.outcome !== null && (
        <p className={state.outcome.kind === 'saved' ? 'banner ok' : 'banner warn'}>{state.outcome.text}</p>
      )}
      <EntryList state={state} model={model} />
      {state.adding ? (
        <AddForm state={state} model={model} />
      ) : (
        <div className="modal-actions">
          <button onClick={model.showAddForm}>Añadir…</button>
          <button className="primary" onClick={onClose}>
            Cerrar
          </button>
        </div>
      )}
    </Modal>
  );
}
