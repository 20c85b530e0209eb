// Every key the page keeps in the web view's local storage. Values are texts; none expires.
export const STORAGE_KEYS = {
  settings: 'dorlemix.settings',
  wc: 'dorlemix.wc',
  wpSourcePrefix: 'dorlemix.wpSource:',
  projects: 'dorlemix.projects',
  lastProject: 'dorlemix.lastProject',
} as const;

export type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const wpSourceKey = (wcPath: string) => STORAGE_KEYS.wpSourcePrefix + wcPath;

// Stored texts for tests and for a page without local storage.
export function memoryStore(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, String(value)),
    removeItem: (key) => void data.delete(key),
  };
}

export function pageStorage(): KeyValueStore {
  try {
    if (typeof localStorage !== 'undefined') return localStorage;
  } catch {
    // Storage refused by the web view: fall through to a store that lives as long as the page.
  }
  return memoryStore();
}
