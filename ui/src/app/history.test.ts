import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { answerRefresh, fake, freshBackEnd, info, item, openedStore } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('loadHistory', () => {
  it('an auth failure opens the prompt every time, and the repeat also refreshes', async () => {
    const store = await openedStore();
    store.tabs.selectTab('log');
    expect(store.getState()).toMatchObject({ activeTab: 'log', logLoading: true });
    expect(fake.calls[0]).toMatchObject({ name: 'svn_log', args: { path: '/wc', limit: 50 } });
    fake.next('svn_log').reject('svn: E170013: Unable to connect\nsvn: E215004: Authentication failed');
    await settle();
    expect(store.getState()).toMatchObject({ logLoading: false, credentialsPromptOpen: true, bannerText: null });

    const submit = store.credentials.submitCredentials('ana', 'bad');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_log').reject('svn: E215004: Authentication failed');
    await settle();
    answerRefresh();
    await submit;
    expect(fake.names()).toEqual(['svn_log', 'svn_set_credentials', 'svn_log', 'svn_status', 'svn_info']);
    expect(store.getState().credentialsPromptOpen).toBe(true);
  });

  it('a plain failure goes to the banner and keeps the entries', async () => {
    const store = await openedStore();
    store.tabs.selectTab('log');
    fake.next('svn_log').resolve([{ revision: '3', author: 'ana', date: null, msg: 'x' }]);
    await settle();
    store.tabs.selectTab('log');
    fake.next('svn_log').reject('svn: E160006: No such revision');
    await settle();
    expect(store.getState().logEntries).toHaveLength(1);
    expect(store.getState().bannerText).toBe('svn: E160006: No such revision');
  });
});

describe('revision diff window', () => {
  it('targets the repository root; only the latest request fills it; a failure keeps it open', async () => {
    const store = await openedStore();
    void store.history.showRevision('5');
    expect(store.getState()).toMatchObject({ diffWindowTitle: 'Cambios de r5', diffWindowLoading: true });
    store.history.setRangeFrom(' 5 ');
    store.history.setRangeTo('8');
    void store.history.compareRange();
    expect(store.getState().diffWindowTitle).toBe('Diff r 5  → r8');
    expect(fake.calls[1]).toMatchObject({ name: 'svn_diff_revs', args: { target: 'file:///repo', from: '5', to: '8' } });
    fake.calls[1].reject('svn: E160006: No such revision 8');
    await settle();
    fake.calls[0].resolve('Index: old');
    await settle();
    expect(store.getState()).toMatchObject({
      diffWindowTitle: 'Diff r 5  → r8',
      diffWindowText: '',
      diffWindowFailed: true,
      diffWindowLoading: false,
      bannerText: 'svn: E160006: No such revision 8',
    });
    // The next request starts without the failure.
    void store.history.showRevision('6');
    expect(store.getState()).toMatchObject({ diffWindowTitle: 'Cambios de r6', diffWindowFailed: false });
  });

  it('closing while loading turns the loading off at once; the late answer changes nothing', async () => {
    const store = await openedStore();
    void store.history.showRevision('5');
    store.history.closeDiffWindow();
    expect(store.getState()).toMatchObject({ diffWindowTitle: null, diffWindowLoading: false, loading: false });
    fake.next('svn_diff_change').resolve('Index: late');
    await settle();
    expect(store.getState()).toMatchObject({ diffWindowTitle: null, diffWindowText: '', diffWindowLoading: false });
  });

  it('without a repository root the diff is limited to the working copy path', async () => {
    const store = await openedStore();
    store.workingCopy.refresh();
    fake.next('svn_status').resolve([item('/wc/a')]);
    fake.next('svn_info').resolve(info('file:///repo/trunk', null));
    await settle();
    void store.history.showRevision('3');
    expect(fake.next('svn_diff_change').args).toEqual({ target: '/wc', rev: '3' });
  });

  it('comparing needs both inputs non-blank', async () => {
    const store = await openedStore();
    store.history.setRangeFrom('3');
    store.history.setRangeTo('   ');
    expect(store.history.canCompare()).toBe(false);
    await store.history.compareRange();
    expect(fake.names()).toEqual([]);
  });
});
