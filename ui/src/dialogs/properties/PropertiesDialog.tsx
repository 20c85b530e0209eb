import { useEffect, useState, useSyncExternalStore } from 'react';
import { Modal } from '../../components/Modal';
import {
  SUGGESTED_NAMES,
  canAdd,
  createPropertiesDialog,
  propertyBridgeCalls,
  dialogTitle,
  hasLineBreak,
  type PropertiesDialogModel,
  type PropertiesState,
} from './propertiesModel';

export interface PropertiesDialogProps {
  path: string;
  onClose: () => void;
  onChanged: () => void;
}

// Mounted by the main view while `propertiesPath` is set; each mount reads the target's list afresh.
export function PropertiesDialog({ path, onClose, onChanged }: PropertiesDialogProps) {
  const [model] = useState(() => createPropertiesDialog(path, propertyBridgeCalls, onChanged));
  useEffect(() => {
    void model.open();
  }, [model]);
  const state = useSyncExternalStore(model.subscribe, model.getState, model.getState);
  return <PropertiesDialogView path={path} state={state} model={model} onClose={onClose} />;
}

function PropertyRows({ state, model }: { state: PropertiesState; model: PropertiesDialogModel }) {
  if (state.loading) return <p className="muted">Cargando…</p>;
  if (state.properties.length === 0) return <p className="muted">Sin propiedades.</p>;
  return (
    <>
      {state.properties.map((entry, i) => (
        <div className="prop-row" key={`${state.generation}:${i}:${entry.name}`}>
          <div className="prop-head">
            <b>{entry.name}</b>
            <button disabled={state.busy} onClick={() => void model.remove(entry.name)}>
              Borrar
            </button>
          </div>
          {/* Uncontrolled: the text is sent only when the field loses the focus. */}
          <textarea
            aria-label={entry.name}
            defaultValue={entry.value}
            rows={hasLineBreak(entry.value) ? 3 : 1}
            onBlur={(e) => void model.editValue(entry, e.currentTarget.value)}
          />
        </div>
      ))}
    </>
  );
}

export function PropertiesDialogView({
  path,
  state,
  model,
  onClose,
}: {
  path: string;
  state: PropertiesState;
  model: PropertiesDialogModel;
  onClose: () => void;
}) {
  return (
    <Modal className="wide" onOverlayClick={onClose}>
      <div className="modal-head">
        <h2>{dialogTitle(path)}</h2>
        <button onClick={onClose}>Cerrar</button>
      </div>
      <div className="modal-body">
        {state.error !== null && <div className="banner error">{state.error}</div>}
        <PropertyRows state={state} model={model} />
        <div className="prop-new">
          <h3>Añadir propiedad</h3>
          <input
            type="text"
            list="prop-suggestions"
            placeholder="nombre (p.ej. svn:ignore)"
            value={state.newName}
            onChange={(e) => model.setNewName(e.target.value)}
          />
          <datalist id="prop-suggestions">
            {SUGGESTED_NAMES.map((name) => (
              <option key={name} value={name} />
            ))}
          </datalist>
          <textarea
            rows={2}
            placeholder="valor"
            value={state.newValue}
            onChange={(e) => model.setNewValue(e.target.value)}
          />
          <div>
            <button className="primary" disabled={!canAdd(state)} onClick={() => void model.add()}>
              Guardar propiedad
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
