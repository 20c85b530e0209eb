import { beforeEach, describe, expect, it, vi } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import type { KeyPress } from './tabs';
import { fake, freshBackEnd, info, openedStore } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('tabs, shortcuts and the WordPress rule', () => {
  const key = (k: string, mods: Partial<KeyPress> = {}) => {
    const press = { key: k, ctrlKey: false, metaKey: false, preventDefault: vi.fn(), ...mods };
    return press;
  };

  it('F5 and Ctrl+R refresh without looking at busy; Ctrl+3 picks the repository tab; Ctrl+5 needs WordPress', async () => {
    const store = await openedStore();
    void store.wcActions.update(); // busy
    fake.calls.length = 0;
    const f5 = key('F5', { ctrlKey: true });
    store.tabs.handleKey(f5);
    expect(f5.preventDefault).toHaveBeenCalled();
    store.tabs.handleKey(key('r', { metaKey: true }));
    expect(fake.names()).toEqual(['svn_status', 'svn_info', 'svn_status', 'svn_info']);
    const plainR = key('r');
    store.tabs.handleKey(plainR);
    expect(plainR.preventDefault).not.toHaveBeenCalled();

    store.tabs.handleKey(key('3', { ctrlKey: true }));
    expect(store.getState().activeTab).toBe('repo');
    const five = key('5', { ctrlKey: true });
    store.tabs.handleKey(five);
    expect(five.preventDefault).toHaveBeenCalled();
    expect(store.getState().activeTab).toBe('repo');
  });

  it('a WordPress tab falls back to changes when the repository stops being on WordPress.org', async () => {
    const store = await openedStore();
    store.workingCopy.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org/x/trunk', 'https://plugins.svn.wordpress.org/x'));
    await settle();
    store.tabs.handleKey(key('5', { ctrlKey: true }));
    expect(store.getState().activeTab).toBe('wordpress');
    store.workingCopy.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org.evil.test/x'));
    await settle();
    expect(store.getState()).toMatchObject({ isWordPressRepo: false, activeTab: 'changes' });
  });

  it('a release that ends reads the working copy again: its commits change the counts', async () => {
    const store = await openedStore();
    store.tabs.setWpBusy(true);
    expect(fake.names()).toEqual([]);
    store.tabs.setWpBusy(false);
    expect(fake.names()).toEqual(['svn_status', 'svn_info']);
  });
});
