// The page's one main-view store, wired to the browser: local storage, the document's theme
// attribute, the update check, page reloads and the window's key presses.
import { startUpdateCheck } from '../updates/updateStore';
import { createMainStore } from './mainStore';
import { applyTheme } from './settings';
import { pageStorage } from './storage';

// The page's storage, shared by the main view and the dialogs that keep their own records (a
// page without local storage gets one memory store, not one per reader).
export const appStorage = pageStorage();

export const mainStore = createMainStore({
  storage: appStorage,
  applyTheme: (theme) => applyTheme(theme),
  startUpdateCheck: () => startUpdateCheck(),
  reload: () => window.location.reload(),
  keyTarget: typeof window !== 'undefined' ? window : undefined,
});
