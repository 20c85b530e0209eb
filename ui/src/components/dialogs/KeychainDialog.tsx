import { PlaceholderDialog } from './Placeholder';

export function KeychainDialog({ onClose }: { onClose: () => void }) {
  return <PlaceholderDialog title="Llavero" className="keychain" onClose={onClose} />;
}
