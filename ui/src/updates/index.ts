export { UpdateButton, UpdateDialog, UpdateDialogView, useUpdateState } from './UpdateViews';
export {
  updateStore,
  startUpdateCheck,
  checkForUpdate,
  installUpdate,
  createUpdateStore,
  type UpdateState,
  type PendingUpdate,
  type UpdaterCalls,
} from './updateStore';
export { progressPercent, createProgressTracker } from './progress';
export { updateButtonLabel, updateDialogModel } from './dialogModel';
