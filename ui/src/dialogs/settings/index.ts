export { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
export { savedRecord, draftFrom } from './settingsModel';
