export { AboutDialog, AboutDialogView } from './AboutDialog';
