import { useState } from 'react';
import type { Settings } from '../../app/settings';
import { Modal } from '../../components/Modal';
import { LANG_CHOICES, THEME_CHOICES, TOOL_PLACEHOLDER, draftFrom, savedRecord } from './settingsModel';

export interface SettingsDialogProps {
  initial: Settings;
  onClose: () => void;
  onSave: (settings: Settings, languageChanged: boolean) => void;
}

export function SettingsDialog({ initial, onClose, onSave }: SettingsDialogProps) {
  const [draft, setDraft] = useState(() => draftFrom(initial));
  return (
    <Modal onOverlayClick={onClose}>
      <h2>Ajustes</h2>
      <label>
        Tema
        <select value={draft.theme} onChange={(e) => setDraft({ ...draft, theme: e.target.value })}>
          {THEME_CHOICES.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <label>
        Idioma (recarga la app)
        <select value={draft.lang} onChange={(e) => setDraft({ ...draft, lang: e.target.value })}>
          {LANG_CHOICES.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <label>
        Herramienta externa (diff/merge/editor)
        <input
          type="text"
          placeholder={TOOL_PLACEHOLDER}
          value={draft.externalTool}
          onChange={(e) => setDraft({ ...draft, externalTool: e.target.value })}
        />
      </label>
      <div className="modal-actions">
        <button onClick={onClose}>Cancelar</button>
        <button className="primary" onClick={() => onSave(...savedRecord(initial, draft))}>
          Guardar
        </button>
      </div>
    </Modal>
  );
}
