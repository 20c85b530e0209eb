// The settings dialog edits a copy of the three fields; nothing is stored or applied before
// "Guardar", and the main view does the saving.
import type { Settings } from '../../app/settings';

export const THEME_CHOICES = [
  ['auto', 'Automático (sistema)'],
  ['light', 'Claro'],
  ['dark', 'Oscuro'],
] as const;

export const LANG_CHOICES = [
  ['es', 'Español'],
  ['en', 'English'],
] as const;

// Shown with two backslash characters for each separator.
export const TOOL_PLACEHOLDER = 'p.ej. "code" o "C:\\\\Program Files\\\\...\\\\tool.exe"';

export interface SettingsDraft {
  theme: string;
  lang: string;
  externalTool: string;
}

export const draftFrom = (settings: Settings): SettingsDraft => ({
  theme: settings.theme,
  lang: settings.lang,
  externalTool: settings.externalTool,
});

// What "Guardar" hands to the main view: exactly the three fields, in this order, the tool as typed,
// and whether the language differs from the one the dialog opened with (that reloads the page).
export function savedRecord(opened: Settings, draft: SettingsDraft): [Settings, boolean] {
  const record: Settings = { theme: draft.theme, lang: draft.lang, externalTool: draft.externalTool };
  return [record, draft.lang !== opened.lang];
}
