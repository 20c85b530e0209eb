import { useState } from 'react';
import type { Settings } from '../../app/settings';
import { Modal } from '../../components/Modal';
import { LANG_CHOICES, THEME_CHOICES, TOOL_PLACEHOLDER, draftFrom, savedRecord } from './settingsModel';

export interface SettingsDialogProps {
  initial: Settings;
  onClose: () => void;
  onSave: (settings: Settings, languageChanged: boolean) => void;
}

// One labelled drop-down of the dialog.
function ChoiceField({ label, value, choices, onChange }: {
  label: string;
  value: string;
  choices: readonly (readonly [string, string])[];
  onChange: (value: string) => void;
}) {
  return (
    <label>
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {choices.map(([choice, text]) => (
          <option key={choice} value={choice}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function SettingsDialog({ initial, onClose, onSave }: SettingsDialogProps) {
  const [draft, setDraft] = useState(() => draftFrom(initial));
  return (
    <Modal onOverlayClick={onClose}>
      <h2>Ajustes</h2>
      <ChoiceField label="Tema" value={draft.theme} choices={THEME_CHOICES}
        onChange={(theme) => setDraft({ ...draft, theme })} />
      <ChoiceField label="Idioma (recarga la app)" value={draft.lang} choices={LANG_CHOICES}
        onChange={(lang) => setDraft({ ...draft, lang })} />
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
