import { loadSettings } from './settings';
import { pageStorage } from './storage';

const es = {
  open: 'Abrir…',
  checkout: 'Checkout…',
  update: 'Update',
  cleanup: 'Cleanup',
  export: 'Export…',
  refresh: 'Refrescar',
  settings: 'Ajustes',
  changes: 'Cambios',
  history: 'Historial',
  repo: 'Repositorio',
  branches: 'Ramas',
  wordpress: 'WordPress',
  noWc: 'Ninguna working copy abierta',
  openToStart: 'Abre una working copy de SVN para empezar.',
};

export type LabelKey = keyof typeof es;

export const DICTIONARY: Record<string, Partial<Record<string, string>>> = {
  es,
  en: {
    open: 'Open…',
    checkout: 'Checkout…',
    update: 'Update',
    cleanup: 'Cleanup',
    export: 'Export…',
    refresh: 'Refresh',
    settings: 'Settings',
    changes: 'Changes',
    history: 'History',
    repo: 'Repository',
    branches: 'Branches',
    wordpress: 'WordPress',
    noWc: 'No working copy open',
    openToStart: 'Open an SVN working copy to get started.',
  },
};

// The language's entry, else the Spanish one, else the key itself.
export function labelIn(lang: unknown, key: string): string {
  const table = typeof lang === 'string' && Object.hasOwn(DICTIONARY, lang) ? DICTIONARY[lang] : undefined;
  const own = table && Object.hasOwn(table, key) ? table[key] : undefined;
  if (own !== undefined) return own;
  return Object.hasOwn(es, key) ? es[key as LabelKey] : key;
}

// Read once when the script loads: a new language takes effect only after a reload.
export const PAGE_LANG: unknown = loadSettings(pageStorage()).lang;

export function label(key: LabelKey | string): string {
  return labelIn(PAGE_LANG, key);
}
