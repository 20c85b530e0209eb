import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { answerRefresh, changesItems, fake, freshBackEnd, info, item, makeStore, openedStore, started, storage } from './mainStoreHarness';
import { selectionSet } from './selectionSet';

beforeEach(freshBackEnd);

describe('refreshWorkingCopy', () => {
  it('a failure keeps status, info and selection and shows the first failure', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b')]);
    store.workingCopy.toggleSelection('/wc/b');
    store.workingCopy.refresh();
    fake.next('svn_info').reject('svn: E000013: Permission denied');
    fake.next('svn_status').reject('svn: E000013: status failed');
    await settle();
    const s = store.getState();
    expect(s.bannerText).toBe('svn: E000013: status failed');
    expect(s.statusItems).toHaveLength(2);
    expect(s.selection).toEqual(['/wc/b']);
  });

  it.each([
    ['answers', (call: { resolve(v: unknown): void }, value: unknown) => call.resolve(value)],
    ['fails', (call: { reject(t: string): void }) => call.reject('svn: E155004: Working copy locked')],
  ])('two refreshes settling out of order: the one started last is shown, the older %s late', async (_, older) => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b'), item('/wc/c')]);
    store.workingCopy.toggleSelection('/wc/b');
    store.workingCopy.toggleSelection('/wc/c');
    store.workingCopy.refresh();
    store.workingCopy.refresh();
    const [oldStatus, newStatus] = fake.pending('svn_status');
    const [oldInfo, newInfo] = fake.pending('svn_info');
    newStatus.resolve([item('/wc/b')]);
    newInfo.resolve({ url: 'file:///repo/trunk', revision: '9', root: 'file:///repo' });
    await settle();
    older(oldStatus, [item('/wc/a'), item('/wc/c')]);
    older(oldInfo, { url: 'file:///repo/trunk', revision: '8', root: 'file:///repo' });
    await settle();
    expect(store.getState()).toMatchObject({
      statusItems: [item('/wc/b')],
      wcInfo: { revision: '9' },
      selection: ['/wc/b'],
      bannerText: null,
    });
  });

  it('a working copy gone from disk is closed: nothing of it stays, nor is it opened at the next start', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b')]);
    store.workingCopy.toggleSelection('/wc/b');
    void store.fileDiff.selectActive('/wc/a');
    fake.next('svn_cat').resolve({ kind: 'text', text: 'base', encoding: 'utf-8' });
    fake.next('read_file').resolve({ kind: 'text', text: 'local', encoding: 'utf-8' });
    await settle();
    store.workingCopy.refresh();
    fake.next('svn_status').reject("svn: warning: W155007: '/wc' is not a working copy");
    fake.next('svn_info').reject("svn: E155007: '/wc' is not a working copy");
    await settle();
    expect(store.getState()).toMatchObject({
      wcPath: null,
      wcInfo: null,
      statusItems: [],
      selection: [],
      activePath: null,
      diffBase: '',
      diffLocal: '',
      bannerText: null,
      vanishedWc: '/wc',
    });
    expect(storage.getItem('dorlemix.wc')).toBeNull();

    // Opening a folder again clears the notice.
    fake.respond('plugin:dialog|open', () => '/wc2');
    await store.workingCopy.openWorkingCopy();
    expect(store.getState()).toMatchObject({ wcPath: '/wc2', vanishedWc: null });
  });

  it('the stored working copy that is gone at start-up is not opened again', async () => {
    fake.respond('svn_check', () => '1.14.2');
    fake.respond('plugin:updater|check', () => null);
    const store = makeStore({ 'dorlemix.wc': '/gone' });
    await started(store);
    fake.next('svn_status').reject("svn: warning: W155007: '/gone' is not a working copy");
    fake.next('svn_info').reject("svn: E155007: '/gone' is not a working copy");
    await settle();
    expect(store.getState()).toMatchObject({ wcPath: null, vanishedWc: '/gone', bannerText: null });
    expect(storage.getItem('dorlemix.wc')).toBeNull();
    expect(makeStore(Object.fromEntries(storage.data)).getState().wcPath).toBeNull();
  });

  it('an action refused because the folder is gone closes the working copy', async () => {
    const store = await openedStore('/wc', [item('/wc/a')]);
    store.workingCopy.toggleSelection('/wc/a');
    const run = store.wcActions.commit('m');
    fake.next('svn_commit').reject("svn: E155007: '/wc' is not a working copy");
    await settle();
    fake.next('svn_status').reject("svn: warning: W155007: '/wc' is not a working copy");
    fake.next('svn_info').reject("svn: E155007: '/wc' is not a working copy");
    await run;
    expect(store.getState()).toMatchObject({ wcPath: null, vanishedWc: '/wc', bannerText: null, statusItems: [] });
  });

  it('drops selected paths the new status no longer lists, keeping the order of the rest', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b'), item('/wc/c')]);
    store.workingCopy.toggleSelection('/wc/c');
    store.workingCopy.toggleSelection('/wc/a');
    store.workingCopy.toggleSelection('/wc/b');
    store.workingCopy.refresh();
    answerRefresh([item('/wc/a'), item('/wc/c')]);
    await settle();
    expect(store.getState().selection).toEqual(['/wc/c', '/wc/a']);
  });

  it("a late answer for working copy A does not replace B's status and info", async () => {
    fake.respond('svn_check', () => '1.14');
    fake.respond('plugin:updater|check', () => null);
    const store = makeStore({ 'dorlemix.wc': '/A' });
    await started(store);
    const [statusA, infoA] = [fake.next('svn_status'), fake.next('svn_info')];
    fake.respond('plugin:dialog|open', () => '/B');
    await store.workingCopy.openWorkingCopy();
    fake.nextWith('svn_status', { path: '/B' }).resolve([item('/B/b')]);
    fake.nextWith('svn_info', { path: '/B' }).resolve(info('file:///B'));
    await settle();
    statusA.resolve([item('/A/a')]);
    infoA.reject('svn: E155007: late failure for A');
    await settle();
    const s = store.getState();
    expect(s.wcPath).toBe('/B');
    expect(s.statusItems).toEqual([item('/B/b')]);
    expect(s.wcInfo).toEqual(info('file:///B'));
    expect(s.bannerText).toBeNull();
  });

  it('opening the folder that is already open sends no new refresh', async () => {
    const store = await openedStore('/wc');
    fake.respond('plugin:dialog|open', () => '/wc');
    await store.workingCopy.openWorkingCopy();
    await settle();
    expect(fake.names()).toEqual(['plugin:dialog|open']);
    expect(storage.getItem('dorlemix.wc')).toBe('/wc');
  });

  it('opening a folder that is no working copy shows the text and keeps the old view', async () => {
    const store = await openedStore('/wc', [item('/wc/a')]);
    store.workingCopy.toggleSelection('/wc/a');
    fake.respond('plugin:dialog|open', () => '/tmp/plain');
    storage.setItem('dorlemix.wpSource:/tmp/plain', '/src/p');
    await store.workingCopy.openWorkingCopy();
    fake.next('svn_status').reject("svn: warning: W155007: '/tmp/plain' is not a working copy");
    fake.next('svn_info').reject('svn: E155007: other');
    await settle();
    const s = store.getState();
    expect(s.wcPath).toBe('/tmp/plain');
    expect(s.wpSource).toBe('/src/p');
    expect(s.bannerText).toBe("svn: warning: W155007: '/tmp/plain' is not a working copy");
    expect(s.statusItems).toEqual([item('/wc/a')]);
    expect(s.selection).toEqual(['/wc/a']);
    expect(storage.getItem('dorlemix.wc')).toBe('/tmp/plain');
  });

  it('a cancelled folder picker changes nothing', async () => {
    const store = await openedStore('/wc');
    fake.respond('plugin:dialog|open', () => null);
    await store.workingCopy.openWorkingCopy();
    expect(store.getState().wcPath).toBe('/wc');
    expect(fake.names()).toEqual(['plugin:dialog|open']);
  });
});

describe('the selection', () => {
  const items = changesItems;

  it('a group added to the selection keeps the order and leaves the set the list reads', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/u2');
    store.workingCopy.toggleMany(['/wc/m', '/wc/u1', '/wc/u2', '/wc/gone'], true);
    const { selection } = store.getState();
    expect(selection).toEqual(['/wc/u2', '/wc/m', '/wc/u1', '/wc/gone']);
    expect([...selectionSet(selection)].sort()).toEqual([...selection].sort());
    store.workingCopy.toggleMany(['/wc/m', '/wc/u2'], false);
    expect(store.getState().selection).toEqual(['/wc/u1', '/wc/gone']);
    expect([...selectionSet(store.getState().selection)]).toEqual(['/wc/u1', '/wc/gone']);
  });
});
