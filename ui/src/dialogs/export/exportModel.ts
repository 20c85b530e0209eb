// The export dialog's rules, apart from React.
export interface ExportFields {
  source: string;
  destination: string;
}

export const canExport = (fields: ExportFields, busy: boolean): boolean =>
  !busy && fields.source.trim() !== '' && fields.destination.trim() !== '';

export const exportButtonText = (busy: boolean): string => (busy ? 'Exportando…' : 'Export');

// Both values go to the export handler trimmed.
export const exportRequest = (fields: ExportFields): ExportFields => ({
  source: fields.source.trim(),
  destination: fields.destination.trim(),
});
