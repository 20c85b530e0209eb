// The smaller dialogs and the menu: export, properties, settings (stored, the theme applied, the
// page reloaded for a new language), About and the update dialog.
import * as svn from '../bridge/commands';
import { leftOutExternals } from './leftOutExternals';
import type { MainCell } from './mainState';
import { loadSettings, saveSettings, type Settings } from './settings';
import type { KeyValueStore } from './storage';

export const LANGUAGE_WAITS =
  'El idioma no se cambia mientras hay una acción o una publicación en marcha: cambiarlo recarga la página. Espera a que termine y vuelve a guardar.';

export interface DialogsState {
  exportOpen: boolean;
  propertiesPath: string | null;
  settingsOpen: boolean;
  settings: Settings;
  aboutOpen: boolean;
  updateOpen: boolean;
  menuOpen: boolean;
}

export const closedDialogs = (storage: KeyValueStore): DialogsState => ({
  exportOpen: false,
  propertiesPath: null,
  settingsOpen: false,
  settings: loadSettings(storage),
  aboutOpen: false,
  updateOpen: false,
  menuOpen: false,
});

export interface DialogsLinks {
  storage: KeyValueStore;
  applyTheme(theme: unknown): void;
  reload(): void;
  refresh(): void;
  // Shows busy and the failure's text while the export runs.
  busyWhile(work: () => Promise<void>): Promise<void>;
}

export function createDialogs({ get, set }: MainCell, links: DialogsLinks) {
  return {
    // Export dialog.
    openExport: () => set({ exportOpen: true }),
    closeExport: () => set({ exportOpen: false }),
    exportTo: (source: string, destination: string): Promise<void> =>
      links.busyWhile(async () => {
        const answer = await svn.svn_export(source, destination);
        set({ exportOpen: false, bannerText: leftOutExternals(answer) });
      }),

    // Properties dialog.
    openProperties: (path: string) => set({ propertiesPath: path }),
    openRootProperties(): void {
      const { wcPath } = get();
      if (wcPath !== null) set({ propertiesPath: wcPath });
    },
    propertiesChanged: () => links.refresh(),
    closeProperties: () => set({ propertiesPath: null }),

    // Settings, About, update dialog, menu.
    openSettings: () => set({ settingsOpen: true }),
    closeSettings: () => set({ settingsOpen: false }),
    // A new language reloads the page, which would leave a running action or release unseen (and
    // a second release could start beside it): it is refused while one runs, nothing saved.
    saveSettings(record: Settings, languageChanged: boolean): void {
      if (languageChanged && (get().busy || get().wpBusy)) {
        set({ bannerText: LANGUAGE_WAITS });
        return;
      }
      saveSettings(links.storage, record);
      set({ settings: record });
      links.applyTheme(record.theme);
      set({ settingsOpen: false });
      if (languageChanged) links.reload();
    },
    openAbout: () => set({ aboutOpen: true }),
    closeAbout: () => set({ aboutOpen: false }),
    openUpdate: () => set({ updateOpen: true }),
    closeUpdate: () => set({ updateOpen: false }),
    toggleMenu: () => set({ menuOpen: !get().menuOpen }),
    closeMenu: () => set({ menuOpen: false }),
  };
}
