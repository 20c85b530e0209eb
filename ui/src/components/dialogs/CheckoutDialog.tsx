import { PlaceholderDialog } from './Placeholder';

export interface CheckoutDialogProps {
  busy: boolean;
  initialUrl: string;
  initialDir: string;
  initialUsername: string;
  onClose: () => void;
  onCheckout: (url: string, dir: string, username: string | null, password: string | null, wordpressLayout: boolean) => void;
}

export function CheckoutDialog({ onClose }: CheckoutDialogProps) {
  return <PlaceholderDialog title="Checkout" onClose={onClose} />;
}
