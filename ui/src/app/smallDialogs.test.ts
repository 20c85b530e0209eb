import { beforeEach, describe, expect, it } from 'vitest';
import { applyTheme, freshBackEnd, makeStore, reload, storage } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('settings', () => {
  it('saving settings stores, applies the theme and reloads only for a new language', async () => {
    const store = makeStore();
    store.openSettings();
    store.saveSettings({ theme: 'dark', lang: 'es', externalTool: '' }, false);
    expect(storage.getItem('dorlemix.settings')).toBe('{"theme":"dark","lang":"es","externalTool":""}');
    expect(applyTheme).toHaveBeenLastCalledWith('dark');
    expect(store.getState().settingsOpen).toBe(false);
    expect(reload).not.toHaveBeenCalled();
    store.saveSettings({ theme: 'dark', lang: 'en', externalTool: '' }, true);
    expect(reload).toHaveBeenCalledOnce();
  });
});
