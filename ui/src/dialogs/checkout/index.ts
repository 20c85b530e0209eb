export { CheckoutDialog, type CheckoutDialogProps } from './CheckoutDialog';
export { canCheckout, checkoutButtonText, checkoutRequest, showsWordPressLayout } from './checkoutModel';
