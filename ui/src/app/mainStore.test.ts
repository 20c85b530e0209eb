// What the composed store does itself: the start-up order, the shortcut listener, and state that
// crosses its parts.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { createMainStore } from './mainStore';
import { answerRefresh, applyTheme, fake, freshBackEnd, info, item, makeStore, openedStore, started, storage } from './mainStoreHarness';
import { memoryStore } from './storage';

beforeEach(freshBackEnd);

describe('start-up', () => {
  it('clears the pair, then sends svn_check, svn_status, svn_info and the update check in that order, none waiting', async () => {
    const store = makeStore({ 'dorlemix.wc': '/home/ana/wc', 'dorlemix.wpSource:/home/ana/wc': '/src/plugin' });
    store.start();
    store.start(); // a second start (StrictMode, hot reload) sends nothing more
    // A reloaded page no longer knows what the back end's pair was for: nothing else goes before it is cleared.
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([['svn_set_credentials', { username: '', password: '', server: '' }]]);
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    store.start();
    expect(fake.names()).toEqual(['svn_set_credentials', 'svn_check', 'svn_status', 'svn_info', 'plugin:updater|check']);
    expect(fake.calls[2].args).toEqual({ path: '/home/ana/wc' });
    expect(store.getState().wpSource).toBe('/src/plugin');
    expect(applyTheme).toHaveBeenCalledWith('auto');

    // Answers in another order than they were asked for.
    fake.next('plugin:updater|check').resolve(null);
    fake.next('svn_info').resolve(info('file:///r'));
    fake.next('svn_status').resolve([item('/home/ana/wc/x')]);
    fake.next('svn_check').resolve('1.14.2');
    await settle();
    const s = store.getState();
    expect(s.svnVersion).toBe('1.14.2');
    expect(s.statusItems).toEqual([item('/home/ana/wc/x')]);
    expect(s.wcInfo).toEqual(info('file:///r'));
  });

  it('without a stored working copy sends only the clearing, the check and the update check', async () => {
    const store = makeStore({ 'dorlemix.settings': '{"theme":"dark"}' });
    await started(store);
    expect(fake.names()).toEqual(['svn_set_credentials', 'svn_check', 'plugin:updater|check']);
    expect(store.getState().wpSource).toBe('');
    expect(applyTheme).toHaveBeenCalledWith('dark');
  });

  it('a failed svn_check sets svnError while the refresh still runs', async () => {
    const store = makeStore({ 'dorlemix.wc': '/wc' });
    await started(store);
    fake.next('svn_check').reject("No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo).");
    answerRefresh();
    await settle();
    expect(store.getState().svnError).toBe(
      "No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo).",
    );
    expect(store.getState().statusItems).toHaveLength(1);
  });
});

describe('keychain and WordPress source', () => {
  it('closing the keychain bumps credentialsVersion; a new WordPress source is stored per working copy', async () => {
    const store = await openedStore('/wc');
    store.credentials.openKeychain();
    store.credentials.closeKeychain();
    expect(store.getState()).toMatchObject({ keychainOpen: false, credentialsVersion: 1 });
    store.workingCopy.setWpSource('/src/plugin');
    expect(storage.getItem('dorlemix.wpSource:/wc')).toBe('/src/plugin');
  });
});

describe('shortcut listener', () => {
  it('listens on the window in the capture phase and acts on the current state', async () => {
    fake.respond('svn_check', () => '1.14');
    fake.respond('plugin:updater|check', () => null);
    const target = new EventTarget();
    const added = vi.spyOn(target, 'addEventListener');
    const store = createMainStore({
      storage: memoryStore({ 'dorlemix.wc': '/wc' }),
      applyTheme() {},
      reload() {},
      startUpdateCheck() {},
      keyTarget: target,
    });
    await started(store);
    expect(added).toHaveBeenCalledWith('keydown', expect.any(Function), { capture: true });
    fake.calls.length = 0;
    const event = Object.assign(new Event('keydown', { cancelable: true }), { key: 'F5', ctrlKey: false, metaKey: false });
    target.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(fake.names()).toEqual(['svn_status', 'svn_info']);
    store.stop();
    target.dispatchEvent(Object.assign(new Event('keydown'), { key: 'F5' }));
    expect(fake.names()).toHaveLength(2);
    await settle();
  });
});
