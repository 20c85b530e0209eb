export { ProjectsDialog, type ProjectsDialogProps } from './ProjectsDialog';
export { canSave, editableCopy, formHeading, projectLines, recordToSave } from './projectsModel';
