import { PlaceholderDialog } from './Placeholder';

export interface ExportDialogProps {
  defaultSrc: string;
  busy: boolean;
  onClose: () => void;
  onExport: (source: string, destination: string) => void;
}

export function ExportDialog({ onClose }: ExportDialogProps) {
  return <PlaceholderDialog title="Export" onClose={onClose} />;
}
