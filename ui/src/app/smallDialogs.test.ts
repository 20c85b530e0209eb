import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { LANGUAGE_WAITS } from './smallDialogs';
import { applyTheme, fake, freshBackEnd, info, makeStore, openedStore, reload, storage } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('settings', () => {
  it('saving settings stores, applies the theme and reloads only for a new language', async () => {
    const store = makeStore();
    store.smallDialogs.openSettings();
    store.smallDialogs.saveSettings({ theme: 'dark', lang: 'es', externalTool: '' }, false);
    expect(storage.getItem('dorlemix.settings')).toBe('{"theme":"dark","lang":"es","externalTool":""}');
    expect(applyTheme).toHaveBeenLastCalledWith('dark');
    expect(store.getState().settingsOpen).toBe(false);
    expect(reload).not.toHaveBeenCalled();
    store.smallDialogs.saveSettings({ theme: 'dark', lang: 'en', externalTool: '' }, true);
    expect(reload).toHaveBeenCalledOnce();
  });

  // A reload would leave the run unseen and let a second release start beside it.
  it.each([
    ['an action', (store: ReturnType<typeof makeStore>) => void store.wcActions.update()],
    ['a release', (store: ReturnType<typeof makeStore>) => store.tabs.setWpBusy(true)],
  ])('a new language is refused while %s runs, nothing stored; once it ends it is saved', async (_l, start) => {
    const store = await openedStore();
    start(store);
    store.smallDialogs.openSettings();
    store.smallDialogs.saveSettings({ theme: 'dark', lang: 'en', externalTool: '' }, true);
    expect(reload).not.toHaveBeenCalled();
    expect(storage.getItem('dorlemix.settings')).toBeNull();
    expect(applyTheme).not.toHaveBeenCalledWith('dark');
    expect(store.getState().settingsOpen).toBe(true);
    expect(store.getState().bannerText).toBe(LANGUAGE_WAITS);
    // A save that keeps the language is never held up.
    store.smallDialogs.saveSettings({ theme: 'dark', lang: 'es', externalTool: '' }, false);
    expect(applyTheme).toHaveBeenLastCalledWith('dark');
    // The run ends (the release's busy off, the action's calls and its refresh answered).
    store.tabs.setWpBusy(false);
    for (let round = 0; round < 4; round++) {
      for (const call of fake.pending()) {
        call.resolve(call.name === 'svn_status' ? [] : call.name === 'svn_info' ? info('file:///repo/trunk') : '');
      }
      await settle();
    }
    expect(store.getState().busy).toBe(false);
    store.smallDialogs.openSettings();
    store.smallDialogs.saveSettings({ theme: 'dark', lang: 'en', externalTool: '' }, true);
    expect(reload).toHaveBeenCalledOnce();
  });
});
