import type { Settings } from '../../app/settings';
import { PlaceholderDialog } from './Placeholder';

export interface SettingsDialogProps {
  initial: Settings;
  onClose: () => void;
  onSave: (settings: Settings, languageChanged: boolean) => void;
}

export function SettingsDialog({ onClose }: SettingsDialogProps) {
  return <PlaceholderDialog title="Ajustes" onClose={onClose} />;
}
