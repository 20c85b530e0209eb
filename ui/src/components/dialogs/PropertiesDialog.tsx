import { PlaceholderDialog } from './Placeholder';

export interface PropertiesDialogProps {
  path: string;
  onClose: () => void;
  onChanged: () => void;
}

export function PropertiesDialog({ onClose }: PropertiesDialogProps) {
  return <PlaceholderDialog title="Propiedades" onClose={onClose} />;
}
