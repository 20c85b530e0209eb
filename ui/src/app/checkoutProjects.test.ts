import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import { AUTH_TEXT, answerRefresh, fake, freshBackEnd, info, openedStore, storage } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('checkout and projects', () => {
  it('a WordPress-layout checkout whose depth changes fail still opens the new working copy', async () => {
    const store = await openedStore();
    const run = store.checkoutProjects.checkout('https://plugins.svn.wordpress.org/mi-plugin', '/w/p', 'ana', undefined, true);
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_checkout').resolve('Checked out revision 9.');
    await settle();
    fake.next('svn_set_depth').reject('svn: E155007: trunk missing');
    await settle();
    fake.next('svn_set_depth').reject('svn: E155007: assets missing');
    await settle();
    expect(fake.calls.slice(0, 4).map((c) => [c.name, c.args])).toEqual([
      ['svn_set_credentials', { username: 'ana', password: '', server: 'https://plugins.svn.wordpress.org:443' }],
      ['svn_checkout', { url: 'https://plugins.svn.wordpress.org/mi-plugin', dir: '/w/p', depth: 'immediates' }],
      ['svn_set_depth', { path: '/w/p/trunk', depth: 'infinity' }],
      ['svn_set_depth', { path: '/w/p/assets', depth: 'infinity' }],
    ]);
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org/mi-plugin'));
    await run;
    await settle();
    expect(store.getState()).toMatchObject({ wcPath: '/w/p', hasCredentials: true, busy: false, isWordPressRepo: true });
    expect(storage.getItem('dorlemix.wc')).toBe('/w/p');
  });

  it('a checkout that left conflicts says so in the banner after the new working copy opens', async () => {
    const store = await openedStore();
    const run = store.checkoutProjects.checkout('svn://h/r', '/w/co', null, null, false);
    fake.next('svn_checkout').resolve('   C /w/co/README.txt\nA    /w/co/g.txt\nChecked out revision 2.\n');
    await settle();
    answerRefresh([{ path: '/w/co/README.txt', status: 'conflicted', revision: '2', conflicts: ['tree'] }]);
    await run;
    await settle();
    expect(store.getState()).toMatchObject({ wcPath: '/w/co', bannerText: 'Summary of conflicts:\n  Tree conflicts: 1' });
  });

  it('a checkout that left out externals of other servers opens the working copy and says so', async () => {
    const store = await openedStore();
    const note =
      'No se han descargado las externals de otros servidores para no enviarles tu contraseña: /w/x/ext (svn://b/r).';
    const run = store.checkoutProjects.checkout('svn://h/r', '/w/x', null, null, false);
    fake.next('svn_checkout').resolve(`A    /w/x/a\nChecked out revision 3.\n${note}\n`);
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('svn://h/r'));
    await run;
    await settle();
    expect(store.getState()).toMatchObject({ wcPath: '/w/x', busy: false, bannerText: note });
  });

  it('a failed checkout keeps the dialog open and shows the text, with no prompt', async () => {
    const store = await openedStore();
    store.checkoutProjects.openCheckout();
    const run = store.checkoutProjects.checkout('svn://h/r', '/w/x', null, null, false);
    expect(fake.calls[0]).toMatchObject({ name: 'svn_checkout', args: { url: 'svn://h/r', dir: '/w/x' } });
    fake.next('svn_checkout').reject(AUTH_TEXT);
    await run;
    expect(store.getState()).toMatchObject({ checkoutOpen: true, bannerText: AUTH_TEXT, credentialsPromptOpen: false, wcPath: '/wc' });
  });

  it('a project whose folder is no working copy opens the checkout pre-filled; success saves the project', async () => {
    const store = await openedStore();
    const project = { id: 'p1', name: 'Mi plugin', url: 'svn://h/r', wc: '/w/old', username: 'ana' };
    storage.setItem('dorlemix.projects', JSON.stringify([project]));
    const opening = store.checkoutProjects.openProject(project);
    expect(storage.getItem('dorlemix.lastProject')).toBe('p1');
    fake.next('svn_info').reject('svn: E155007: not a working copy');
    await opening;
    expect(store.getState()).toMatchObject({
      checkoutOpen: true,
      checkoutInitial: { url: 'svn://h/r', dir: '/w/old', username: 'ana' },
      pendingProject: project,
      bannerText: null,
    });
    expect(store.credentials.credentialsPromptUser()).toBe('ana');

    const run = store.checkoutProjects.checkout('svn://h/r', '/w/new', null, null, false);
    fake.next('svn_checkout').resolve('ok');
    await settle();
    answerRefresh();
    await run;
    expect(JSON.parse(storage.getItem('dorlemix.projects')!)).toEqual([{ ...project, wc: '/w/new', username: '' }]);
    expect(store.getState()).toMatchObject({ pendingProject: null, checkoutOpen: false, wcPath: '/w/new', currentProject: project });
  });

  it('a project with a live working copy opens it; opening a folder then clears the current project', async () => {
    const store = await openedStore();
    const opening = store.checkoutProjects.openProject({ id: 'p2', name: 'x', url: '', wc: '/w/live' });
    fake.next('svn_info').resolve(info('svn://h/x'));
    await opening;
    expect(store.getState().wcPath).toBe('/w/live');
    expect(store.credentials.credentialsPromptUser()).toBe('');
    fake.respond('plugin:dialog|open', () => '/w/other');
    await store.workingCopy.openWorkingCopy();
    expect(store.getState().currentProject).toBeNull();
  });
});
