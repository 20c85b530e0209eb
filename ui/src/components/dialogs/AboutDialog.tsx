import { PlaceholderDialog } from './Placeholder';

export function AboutDialog({ onClose }: { onClose: () => void }) {
  return <PlaceholderDialog title="Velmo" className="about" onClose={onClose} />;
}
