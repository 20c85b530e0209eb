import { beforeEach, describe, expect, it } from 'vitest';
import { invoke } from '../bridge/invoke';
import { settle } from '../bridge/fakeIpc';
import { AUTH_TEXT, answerRefresh, fake, freshBackEnd, item, makeStore, openedStore } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('runAction', () => {
  it('success: busy while running, banner cleared, status and info refreshed at once', async () => {
    const store = await openedStore();
    store.actionRunner.clearBanner();
    const run = store.wcActions.update();
    expect(store.getState()).toMatchObject({ busy: true, bannerText: null, loading: true });
    expect(fake.names()).toEqual(['svn_update']);
    fake.next('svn_update').resolve('Updated to revision 8.');
    await settle();
    expect(fake.names()).toEqual(['svn_update', 'svn_status', 'svn_info']);
    expect(store.getState().busy).toBe(true);
    answerRefresh([item('/wc/a'), item('/wc/new', 'added')]);
    await run;
    expect(store.getState()).toMatchObject({ busy: false, bannerText: null, loading: false });
    expect(store.getState().statusItems).toHaveLength(2);
  });

  it('externals left out of an update: their line, not the rest of the output, in the banner', async () => {
    const store = await openedStore();
    const note =
      'No se han descargado las externals de otros servidores para no enviarles tu contraseña: /wc/ext (svn://b/r).';
    const run = store.wcActions.update();
    fake.next('svn_update').resolve(`Updating '/wc':\nAt revision 8.\n${note}\n`);
    await settle();
    answerRefresh();
    await run;
    expect(store.getState()).toMatchObject({ busy: false, bannerText: note });
  });

  it('plain failure: a refresh, then the banner with the text unchanged, no prompt', async () => {
    const store = await openedStore();
    const run = store.wcActions.cleanup();
    fake.next('svn_cleanup').reject('svn: E155004: locked\n');
    await settle();
    answerRefresh();
    await run;
    expect(fake.names()).toEqual(['svn_cleanup', 'svn_status', 'svn_info']);
    expect(store.getState()).toMatchObject({
      busy: false,
      bannerText: 'svn: E155004: locked\n',
      credentialsPromptOpen: false,
      pendingRetry: null,
    });
  });

  it('auth failure → prompt → submit → one repeat that succeeds', async () => {
    const store = await openedStore();
    const run = store.wcActions.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    expect(store.getState()).toMatchObject({ busy: false, bannerText: null, credentialsPromptOpen: true });
    expect(store.getState().pendingRetry).not.toBeNull();

    const submit = store.credentials.submitCredentials(' ana ', '');
    expect(store.getState()).toMatchObject({ credentialsBusy: true, loading: true });
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    expect(store.getState()).toMatchObject({ credentialsPromptOpen: false, hasCredentials: true, pendingRetry: null });
    fake.next('svn_update').resolve('ok');
    await settle();
    answerRefresh();
    await submit;
    expect(fake.names()).toEqual(['svn_update', 'svn_set_credentials', 'svn_update', 'svn_status', 'svn_info']);
    expect(fake.calls[1].args).toEqual({ username: ' ana ', password: '', server: '' });
    expect(store.getState()).toMatchObject({ credentialsBusy: false, busy: false, bannerText: null });
  });

  it('does nothing without an open working copy', async () => {
    const store = makeStore();
    await store.wcActions.update();
    await store.actionRunner.runAction(() => invoke('svn_update', { path: 'x' }));
    expect(fake.names()).toEqual([]);
    expect(store.getState().busy).toBe(false);
  });
});
