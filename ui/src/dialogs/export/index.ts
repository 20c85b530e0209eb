export { ExportDialog, type ExportDialogProps } from './ExportDialog';
export { canExport, exportButtonText, exportRequest } from './exportModel';
