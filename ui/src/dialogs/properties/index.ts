export { PropertiesDialog, PropertiesDialogView, type PropertiesDialogProps } from './PropertiesDialog';
export { createPropertiesDialog, editedValue, lastComponent, type PropertyCalls } from './propertiesModel';
