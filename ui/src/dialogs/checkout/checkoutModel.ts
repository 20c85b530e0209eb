// The checkout dialog's rules, apart from React: when the WordPress layout box shows, when
// "Checkout" is enabled, and the five values it hands to the main view's checkout handler.
import { isWordPressOrgUrl } from '../../app/wordpress';

export interface CheckoutFields {
  url: string;
  dir: string;
  username: string;
  password: string;
  wordpressLayout: boolean;
}

export interface CheckoutRequest {
  url: string;
  dir: string;
  username: string | null;
  password: string | null;
  wordpressLayout: boolean;
}

// The box for the plugin directory's layout shows only for a URL on its server (trimmed first).
export const showsWordPressLayout = (url: string | null | undefined): boolean => isWordPressOrgUrl((url ?? '').trim());

export const canCheckout = (fields: Pick<CheckoutFields, 'url' | 'dir'>, busy: boolean): boolean =>
  !busy && fields.url.trim() !== '' && fields.dir.trim() !== '';

export const checkoutButtonText = (busy: boolean): string => (busy ? 'Descargando…' : 'Checkout');

// URL and folder trimmed; user name and password exactly as typed, or none when empty; the reduced
// layout only while the URL is the plugin directory's and the box is ticked (it keeps its state
// while hidden, so a ticked box under another URL must not count).
export function checkoutRequest(fields: CheckoutFields): CheckoutRequest {
  return {
    url: fields.url.trim(),
    dir: fields.dir.trim(),
    username: fields.username === '' ? null : fields.username,
    password: fields.password === '' ? null : fields.password,
    wordpressLayout: showsWordPressLayout(fields.url) && fields.wordpressLayout,
  };
}
