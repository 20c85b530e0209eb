import { STORAGE_KEYS, type KeyValueStore } from './storage';

export interface Settings {
  theme: string; // "auto", "light" or "dark"; any other value behaves like "auto"
  lang: string; // "es" or "en"; any other value gives the Spanish labels
  externalTool: string; // program that opens a changed file; empty hides the button
  [extra: string]: unknown;
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({ theme: 'auto', lang: 'es', externalTool: '' });

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// The stored fields laid over the defaults. Broken JSON, or JSON that is not an object (null, a
// number, a text, a list), counts as an empty record, so the defaults apply.
export function loadSettings(storage: KeyValueStore): Settings {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(STORAGE_KEYS.settings) ?? '{}');
  } catch {
    stored = {};
  }
  return { ...DEFAULT_SETTINGS, ...(isRecord(stored) ? stored : {}) };
}

export function saveSettings(storage: KeyValueStore, settings: Settings): void {
  storage.setItem(STORAGE_KEYS.settings, JSON.stringify(settings));
}

// "auto" removes the attribute so the style sheet follows the system's colour scheme.
export function applyTheme(theme: unknown, root: Element | null = globalThis.document?.documentElement ?? null): void {
  if (!root) return;
  if (theme === 'auto') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', String(theme));
}
