import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import type { MainStore } from './mainStore';
import { AUTH_TEXT, answerRefresh, fake, freshBackEnd, info, makeStore, openedStore, refreshedAs, started } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('the credentials prompt', () => {
  it('a second auth failure goes to the banner with no second prompt; the next try asks again, the user name kept', async () => {
    const store = await openedStore();
    const run = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.credentials.submitCredentials('ana', 'wrong');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_update').reject(AUTH_TEXT);
    await settle();
    answerRefresh();
    await submit;
    expect(fake.names()).toEqual(['svn_update', 'svn_set_credentials', 'svn_update', 'svn_status', 'svn_info']);
    expect(store.getState()).toMatchObject({
      credentialsPromptOpen: false,
      pendingRetry: null,
      bannerText: AUTH_TEXT,
      busy: false,
      credentialsBusy: false,
    });
    // The next try asks again, with the user name just typed for this server; the password field
    // starts empty (the component's own state). Another server's prompt does not offer it.
    const again = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await again;
    expect(store.getState().credentialsPromptOpen).toBe(true);
    expect(store.credentials.credentialsPromptUser()).toBe('ana');
    store.credentials.closeCredentialsPrompt();
    await refreshedAs(store, info('https://plugins.svn.wordpress.org/p'));
    expect(store.credentials.credentialsPromptUser()).toBe('');
  });

  it('closing the prompt clears the pending action; nothing is repeated', async () => {
    const store = await openedStore();
    const run = store.wcActions.update();
    fake.next('svn_update').reject('svn: E215004: No more credentials or we tried too many times.');
    await run;
    store.credentials.closeCredentialsPrompt();
    expect(store.getState()).toMatchObject({ credentialsPromptOpen: false, pendingRetry: null });
    const submit = store.credentials.submitCredentials('ana', 'x');
    fake.next('svn_set_credentials').resolve(null);
    await submit;
    expect(fake.names()).toEqual(['svn_update', 'svn_set_credentials']);
  });

  it('a rejected svn_set_credentials keeps the prompt open with its action', async () => {
    const store = await openedStore();
    const run = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.credentials.submitCredentials('ana', 'p');
    fake.next('svn_set_credentials').reject('invalid args `password` for command `svn_set_credentials`');
    await submit;
    expect(store.getState()).toMatchObject({
      credentialsPromptOpen: true,
      credentialsBusy: false,
      hasCredentials: false,
      bannerText: 'invalid args `password` for command `svn_set_credentials`',
    });
    expect(store.getState().pendingRetry).not.toBeNull();
  });

  it('an empty user name stores no credentials flag', async () => {
    const store = await openedStore();
    const submit = store.credentials.submitCredentials('', '');
    fake.next('svn_set_credentials').resolve(null);
    await submit;
    expect(store.getState().hasCredentials).toBe(false);
  });
});

describe('the in-memory credentials belong to their server', () => {
  const SERVE = 'svn://127.0.0.1:3690/repo';
  const CLEAR = ['svn_set_credentials', { username: '', password: '', server: '' }];
  const sent = () => fake.calls.map((c) => [c.name, c.args]);

  // A store whose open working copy is of `root`, with a pair given through the prompt.
  async function withPromptPair(root = SERVE): Promise<MainStore> {
    fake.respond('svn_check', () => '1.14.2');
    fake.respond('plugin:updater|check', () => null);
    const store = makeStore({ 'dorlemix.wc': '/wc' });
    await started(store);
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info(`${root}/trunk`, root));
    await settle();
    const run = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.credentials.submitCredentials('ana', 'pw');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_update').resolve('ok');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info(`${root}/trunk`, root));
    await submit;
    expect(store.getState().hasCredentials).toBe(true);
    fake.calls.length = 0;
    fake.respond('svn_set_credentials', () => null);
    return store;
  }

  async function openFolder(store: MainStore, folder: string, url: string, root: string | null = url) {
    fake.respond('plugin:dialog|open', () => folder);
    await store.workingCopy.openWorkingCopy();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info(url, root));
    await settle();
  }

  it.each([
    ['a file:// working copy', true, 'file:///srv/repo/trunk', 'file:///srv/repo'],
    ['another host', true, 'svn://192.168.1.2:3690/repo/trunk', 'svn://192.168.1.2:3690/repo'],
    ['another port', true, 'svn://127.0.0.1:3691/repo/trunk', 'svn://127.0.0.1:3691/repo'],
    ['another scheme', true, 'https://127.0.0.1/repo/trunk', 'https://127.0.0.1/repo'],
    ['the same server, default port left out', false, 'svn://127.0.0.1/other/trunk', 'svn://127.0.0.1/other'],
    ['no root known, URL of the same server', false, 'svn://127.0.0.1:3690/repo/branches/b', null],
  ])('opening %s clears the pair: %s', async (_name, cleared, url, root) => {
    const store = await withPromptPair();
    await openFolder(store, '/other', url, root);
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual(cleared ? [CLEAR] : []);
    expect(store.getState().hasCredentials).toBe(!cleared);
  });

  it('a refresh of the same working copy keeps the pair; a project of a file:// repository clears it once', async () => {
    const store = await withPromptPair();
    store.workingCopy.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info(`${SERVE}/trunk`, SERVE));
    await settle();
    expect(fake.names()).toEqual(['svn_status', 'svn_info']);
    const opening = store.checkoutProjects.openProject({ id: 'p', name: 'local', url: 'file:///srv/r', wc: '/w/local' });
    fake.next('svn_info').resolve(info('file:///srv/r'));
    await opening;
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('file:///srv/r'));
    await settle();
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([CLEAR]);
    expect(store.getState()).toMatchObject({ wcPath: '/w/local', hasCredentials: false });
    // Nothing is held any more: a later opening clears nothing.
    await openFolder(store, '/again', 'svn://h/x');
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([CLEAR]);
  });

  it('a failed clear shows its text in the banner', async () => {
    const store = await withPromptPair();
    fake.respond('svn_set_credentials', () => {
      throw 'poisoned lock: another task failed inside';
    });
    await openFolder(store, '/local', 'file:///srv/r');
    expect(store.getState()).toMatchObject({ hasCredentials: false, bannerText: 'poisoned lock: another task failed inside' });
  });

  it('a checkout without a user name from another server clears the pair before it runs', async () => {
    const store = await withPromptPair();
    const run = store.checkoutProjects.checkout('https://plugins.svn.wordpress.org/p', '/w/p', null, null, false);
    await settle();
    fake.next('svn_checkout').resolve('ok');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org/p'));
    await run;
    await settle();
    expect(fake.names().slice(0, 2)).toEqual(['svn_set_credentials', 'svn_checkout']);
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([CLEAR]);
    expect(store.getState()).toMatchObject({ wcPath: '/w/p', hasCredentials: false });
  });

  it('a checkout of the same server keeps the pair; one with a user name holds the new pair for its server', async () => {
    const store = await withPromptPair();
    const same = store.checkoutProjects.checkout('svn://127.0.0.1/repo/branches/b', '/w/b', undefined, undefined, false);
    fake.next('svn_checkout').resolve('ok');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('svn://127.0.0.1/repo/branches/b', 'svn://127.0.0.1/repo'));
    await same;
    await settle();
    expect(fake.names()).toEqual(['svn_checkout', 'svn_status', 'svn_info']);
    expect(store.getState().hasCredentials).toBe(true);

    fake.calls.length = 0;
    const other = store.checkoutProjects.checkout('http://127.0.0.1:8080/svn/x', '/w/x', 'bea', 'pb', false);
    await settle();
    fake.next('svn_checkout').resolve('ok');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('http://127.0.0.1:8080/svn/x', 'http://127.0.0.1:8080/svn'));
    await other;
    await settle();
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([
      ['svn_set_credentials', { username: 'bea', password: 'pb', server: 'http://127.0.0.1:8080' }],
    ]);
    expect(store.getState()).toMatchObject({ wcPath: '/w/x', hasCredentials: true });
  });

  it('the keychain: a pair for the open working copy\'s server counts; one for another server is dropped at once', async () => {
    const store = await withPromptPair();
    expect(store.credentials.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(true);
    expect(fake.names()).toEqual([]);
    expect(store.getState().hasCredentials).toBe(true);
    expect(store.credentials.keychainCredentialsSet('ana', 'https://plugins.svn.wordpress.org/p')).toBe(false);
    await settle();
    expect(sent()).toEqual([CLEAR]);
    expect(store.getState().hasCredentials).toBe(false);
  });

  it.each([
    ['svn://127.0.0.1/repo', 'svn://127.0.0.1:3690'],
    ['HTTPS://Ana@Host.Example/svn', 'https://host.example:443'],
    ['file:///srv/repo', ''],
  ])('the prompt hands its pair over with the server of the open working copy: %s → %j', async (root, server) => {
    const store = await openedStore();
    await refreshedAs(store, info(`${root}/trunk`, root));
    const run = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    void store.credentials.submitCredentials('ana', 'pw');
    expect(fake.next('svn_set_credentials').args).toEqual({ username: 'ana', password: 'pw', server });
  });

  it('the keychain with a file:// working copy open drops the pair; with none open it keeps it for the next opening', async () => {
    const local = await openedStore();
    fake.respond('svn_set_credentials', () => null);
    expect(local.credentials.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(false);
    await settle();
    expect(sent()).toEqual([CLEAR]);

    fake.calls.length = 0;
    const store = makeStore();
    expect(store.credentials.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(true);
    expect(store.getState().hasCredentials).toBe(true);
    await openFolder(store, '/wc', `${SERVE}/trunk`, SERVE);
    expect(store.getState().hasCredentials).toBe(true);
    await openFolder(store, '/local', 'file:///srv/r');
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([CLEAR]);
    expect(store.getState().hasCredentials).toBe(false);
  });
});
