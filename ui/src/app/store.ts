// The page's one main-view store, wired to the browser: local storage, the document's theme
// attribute, the update check, page reloads and the window's key presses.
import { startUpdateCheck } from '../updates/updateStore';
import { createMainStore } from './mainStore';
import { applyTheme } from './settings';
import { pageStorage } from './storage';

export const mainStore = createMainStore({
  storage: pageStorage(),
  applyTheme: (theme) => applyTheme(theme),
  startUpdateCheck: () => startUpdateCheck(),
  reload: () => window.location.reload(),
  keyTarget: typeof window !== 'undefined' ? window : undefined,
});
