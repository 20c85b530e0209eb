import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../bridge/invoke';
import { installFakeIpc, settle, type FakeIpc } from '../bridge/fakeIpc';
import type { StatusItem } from '../bridge/types';
import { canOpenExternal, createMainStore, type KeyPress, type MainStore } from './mainStore';
import { memoryStore } from './storage';
import { selectionSet } from './selectionSet';

const AUTH_TEXT = "svn: E170001: Authorization failed\nsvn: E170001: Can't get password";

let fake: FakeIpc;
let storage: ReturnType<typeof memoryStore>;
let applyTheme: ReturnType<typeof vi.fn>;
let reload: ReturnType<typeof vi.fn>;

function makeStore(stored: Record<string, string> = {}): MainStore {
  storage = memoryStore(stored);
  applyTheme = vi.fn();
  reload = vi.fn();
  return createMainStore({
    storage,
    applyTheme,
    reload,
    // The real update store invokes the updater's check; this stand-in does the same.
    startUpdateCheck: () => void invoke('plugin:updater|check', {}).catch(() => undefined),
  });
}

const item = (path: string, status = 'modified'): StatusItem => ({ path, status, revision: '1' });
const info = (url: string, root: string | null = url) => ({ url, revision: '7', root });
const shownText = (text: string) => ({ kind: 'text', text, encoding: 'utf-8' });

// Opens `wc` as a stored working copy and answers its first refresh.
async function openedStore(wc = '/wc', items: StatusItem[] = [item('/wc/a')]): Promise<MainStore> {
  fake.respond('svn_check', () => '1.14.2');
  fake.respond('plugin:updater|check', () => null);
  const store = makeStore({ 'dorlemix.wc': wc });
  await started(store);
  fake.next('svn_status').resolve(items);
  fake.next('svn_info').resolve(info('file:///repo/trunk', 'file:///repo'));
  await settle();
  fake.calls.length = 0;
  return store;
}

// Starts the store and answers the clearing of the back end's pair that comes first.
async function started(store: MainStore): Promise<void> {
  store.start();
  fake.next('svn_set_credentials').resolve(null);
  await settle();
}

// Refreshes the open working copy, whose info is now `wcInfo`.
async function refreshedAs(store: MainStore, wcInfo: ReturnType<typeof info>): Promise<void> {
  store.refresh();
  fake.next('svn_status').resolve([]);
  fake.next('svn_info').resolve(wcInfo);
  await settle();
}

// Answers the refresh that follows a successful action.
function answerRefresh(items: StatusItem[] = [item('/wc/a')]) {
  fake.next('svn_status').resolve(items);
  fake.next('svn_info').resolve(info('file:///repo/trunk', 'file:///repo'));
}

beforeEach(() => {
  fake = installFakeIpc();
});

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

describe('refreshWorkingCopy', () => {
  it('a failure keeps status, info and selection and shows the first failure', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b')]);
    store.toggleSelection('/wc/b');
    store.refresh();
    fake.next('svn_info').reject('svn: E000013: Permission denied');
    fake.next('svn_status').reject('svn: E000013: status failed');
    await settle();
    const s = store.getState();
    expect(s.bannerText).toBe('svn: E000013: status failed');
    expect(s.statusItems).toHaveLength(2);
    expect(s.selection).toEqual(['/wc/b']);
  });

  it('a working copy gone from disk is closed: nothing of it stays, nor is it opened at the next start', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b')]);
    store.toggleSelection('/wc/b');
    void store.selectActive('/wc/a');
    fake.next('svn_cat').resolve({ kind: 'text', text: 'base', encoding: 'utf-8' });
    fake.next('read_file').resolve({ kind: 'text', text: 'local', encoding: 'utf-8' });
    await settle();
    store.refresh();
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
    await store.openWorkingCopy();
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
    store.toggleSelection('/wc/a');
    const run = store.commit('m');
    fake.next('svn_commit').reject("svn: E155007: '/wc' is not a working copy");
    await settle();
    fake.next('svn_status').reject("svn: warning: W155007: '/wc' is not a working copy");
    fake.next('svn_info').reject("svn: E155007: '/wc' is not a working copy");
    await run;
    expect(store.getState()).toMatchObject({ wcPath: null, vanishedWc: '/wc', bannerText: null, statusItems: [] });
  });

  it('drops selected paths the new status no longer lists, keeping the order of the rest', async () => {
    const store = await openedStore('/wc', [item('/wc/a'), item('/wc/b'), item('/wc/c')]);
    store.toggleSelection('/wc/c');
    store.toggleSelection('/wc/a');
    store.toggleSelection('/wc/b');
    store.refresh();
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
    await store.openWorkingCopy();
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
    await store.openWorkingCopy();
    await settle();
    expect(fake.names()).toEqual(['plugin:dialog|open']);
    expect(storage.getItem('dorlemix.wc')).toBe('/wc');
  });

  it('opening a folder that is no working copy shows the text and keeps the old view', async () => {
    const store = await openedStore('/wc', [item('/wc/a')]);
    store.toggleSelection('/wc/a');
    fake.respond('plugin:dialog|open', () => '/tmp/plain');
    storage.setItem('dorlemix.wpSource:/tmp/plain', '/src/p');
    await store.openWorkingCopy();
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
    await store.openWorkingCopy();
    expect(store.getState().wcPath).toBe('/wc');
    expect(fake.names()).toEqual(['plugin:dialog|open']);
  });
});

describe('runAction', () => {
  it('success: busy while running, banner cleared, status and info refreshed at once', async () => {
    const store = await openedStore();
    store.clearBanner();
    const run = store.update();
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

  it('plain failure: banner with the text unchanged, no refresh, no prompt', async () => {
    const store = await openedStore();
    const run = store.cleanup();
    fake.next('svn_cleanup').reject('svn: E155004: locked\n');
    await run;
    expect(fake.names()).toEqual(['svn_cleanup']);
    expect(store.getState()).toMatchObject({
      busy: false,
      bannerText: 'svn: E155004: locked\n',
      credentialsPromptOpen: false,
      pendingRetry: null,
    });
  });

  it('auth failure → prompt → submit → one repeat that succeeds', async () => {
    const store = await openedStore();
    const run = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    expect(store.getState()).toMatchObject({ busy: false, bannerText: null, credentialsPromptOpen: true });
    expect(store.getState().pendingRetry).not.toBeNull();

    const submit = store.submitCredentials(' ana ', '');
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

  it('a second auth failure goes to the banner with no second prompt; the next try asks again, the user name kept', async () => {
    const store = await openedStore();
    const run = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.submitCredentials('ana', 'wrong');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_update').reject(AUTH_TEXT);
    await submit;
    expect(fake.names()).toEqual(['svn_update', 'svn_set_credentials', 'svn_update']);
    expect(store.getState()).toMatchObject({
      credentialsPromptOpen: false,
      pendingRetry: null,
      bannerText: AUTH_TEXT,
      busy: false,
      credentialsBusy: false,
    });
    // The next try asks again, with the user name just typed for this server; the password field
    // starts empty (the component's own state). Another server's prompt does not offer it.
    const again = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await again;
    expect(store.getState().credentialsPromptOpen).toBe(true);
    expect(store.credentialsPromptUser()).toBe('ana');
    store.closeCredentialsPrompt();
    await refreshedAs(store, info('https://plugins.svn.wordpress.org/p'));
    expect(store.credentialsPromptUser()).toBe('');
  });

  it('closing the prompt clears the pending action; nothing is repeated', async () => {
    const store = await openedStore();
    const run = store.update();
    fake.next('svn_update').reject('svn: E215004: No more credentials or we tried too many times.');
    await run;
    store.closeCredentialsPrompt();
    expect(store.getState()).toMatchObject({ credentialsPromptOpen: false, pendingRetry: null });
    const submit = store.submitCredentials('ana', 'x');
    fake.next('svn_set_credentials').resolve(null);
    await submit;
    expect(fake.names()).toEqual(['svn_update', 'svn_set_credentials']);
  });

  it('a rejected svn_set_credentials keeps the prompt open with its action', async () => {
    const store = await openedStore();
    const run = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.submitCredentials('ana', 'p');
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
    const submit = store.submitCredentials('', '');
    fake.next('svn_set_credentials').resolve(null);
    await submit;
    expect(store.getState().hasCredentials).toBe(false);
  });

  it('does nothing without an open working copy', async () => {
    const store = makeStore();
    await store.update();
    await store.runAction(() => invoke('svn_update', { path: 'x' }));
    expect(fake.names()).toEqual([]);
    expect(store.getState().busy).toBe(false);
  });
});

describe('loadHistory', () => {
  it('an auth failure opens the prompt every time, and the repeat also refreshes', async () => {
    const store = await openedStore();
    store.selectTab('log');
    expect(store.getState()).toMatchObject({ activeTab: 'log', logLoading: true });
    expect(fake.calls[0]).toMatchObject({ name: 'svn_log', args: { path: '/wc', limit: 50 } });
    fake.next('svn_log').reject('svn: E170013: Unable to connect\nsvn: E215004: Authentication failed');
    await settle();
    expect(store.getState()).toMatchObject({ logLoading: false, credentialsPromptOpen: true, bannerText: null });

    const submit = store.submitCredentials('ana', 'bad');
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
    store.selectTab('log');
    fake.next('svn_log').resolve([{ revision: '3', author: 'ana', date: null, msg: 'x' }]);
    await settle();
    store.selectTab('log');
    fake.next('svn_log').reject('svn: E160006: No such revision');
    await settle();
    expect(store.getState().logEntries).toHaveLength(1);
    expect(store.getState().bannerText).toBe('svn: E160006: No such revision');
  });
});

describe('Changes tab actions', () => {
  const items = [item('/wc/m'), item('/wc/u1', 'unversioned'), item('/wc/gone', 'missing'), item('/wc/u2', 'unversioned')];

  it('Add with only versioned paths selected shows the notice and sends nothing', async () => {
    const store = await openedStore('/wc', items);
    store.toggleSelection('/wc/m');
    await store.addSelected();
    expect(fake.names()).toEqual([]);
    expect(store.getState().bannerText).toBe('No hay archivos sin versionar seleccionados para añadir.');
  });

  it('Add sends the unversioned selected paths in status order', async () => {
    const store = await openedStore('/wc', items);
    store.toggleMany(['/wc/u2', '/wc/m', '/wc/u1'], true);
    void store.addSelected();
    expect(fake.calls[0]).toMatchObject({ name: 'svn_add', args: { paths: ['/wc/u1', '/wc/u2'] } });
  });

  it('a group added to the selection keeps the order and leaves the set the list reads', async () => {
    const store = await openedStore('/wc', items);
    store.toggleSelection('/wc/u2');
    store.toggleMany(['/wc/m', '/wc/u1', '/wc/u2', '/wc/gone'], true);
    const { selection } = store.getState();
    expect(selection).toEqual(['/wc/u2', '/wc/m', '/wc/u1', '/wc/gone']);
    expect([...selectionSet(selection)].sort()).toEqual([...selection].sort());
    store.toggleMany(['/wc/m', '/wc/u2'], false);
    expect(store.getState().selection).toEqual(['/wc/u1', '/wc/gone']);
    expect([...selectionSet(store.getState().selection)]).toEqual(['/wc/u1', '/wc/gone']);
  });

  it('commit deletes the missing paths first, then commits all selected', async () => {
    const store = await openedStore('/wc', items);
    store.toggleSelection('/wc/m');
    store.toggleSelection('/wc/gone');
    const run = store.commit('Arreglo\n');
    fake.next('svn_delete').resolve('D gone');
    await settle();
    fake.next('svn_commit').resolve('Committed revision 8.');
    await settle();
    answerRefresh([]);
    await run;
    expect(fake.calls.slice(0, 2).map((c) => [c.name, c.args])).toEqual([
      ['svn_delete', { paths: ['/wc/gone'] }],
      ['svn_commit', { paths: ['/wc/m', '/wc/gone'], message: 'Arreglo\n' }],
    ]);
    expect(store.getState().selection).toEqual([]);
  });

  it('the commit tells whether it went through, also after the credentials prompt', async () => {
    const store = await openedStore('/wc', items);
    store.toggleSelection('/wc/m');
    const outcomes: boolean[] = [];
    const told = (done: boolean) => outcomes.push(done);

    // Refused by the server: told false once the banner shows the text.
    const refused = store.commit('uno', told);
    fake.next('svn_commit').reject('svn: E165001: Commit blocked by pre-commit hook');
    await refused;
    expect(outcomes).toEqual([false]);
    expect(store.getState().bannerText).toBe('svn: E165001: Commit blocked by pre-commit hook');

    // Went through: told true.
    const done = store.commit('dos', told);
    fake.next('svn_commit').resolve('Committed revision 9.');
    await settle();
    answerRefresh();
    await done;
    expect(outcomes).toEqual([false, true]);

    // An authorisation failure tells nothing until the prompt is answered; closing it tells false.
    const asked = store.commit('tres', told);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await asked;
    expect(store.getState().credentialsPromptOpen).toBe(true);
    expect(outcomes).toEqual([false, true]);
    store.closeCredentialsPrompt();
    expect(outcomes).toEqual([false, true, false]);

    // The repeat decides: refused again, told false.
    const again = store.commit('cuatro', told);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await again;
    const submit = store.submitCredentials('ana', 'x');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    expect(outcomes).toEqual([false, true, false]);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await submit;
    expect(outcomes).toEqual([false, true, false, false]);
  });

  it.each([
    ['revert', (s: MainStore) => s.revertSelected(), 'svn_revert', { paths: ['/wc/m'], recursive: false }],
    ['lock', (s: MainStore) => s.lockSelected(), 'svn_lock', { paths: ['/wc/m'] }],
    ['unlock', (s: MainStore) => s.unlockSelected(), 'svn_unlock', { paths: ['/wc/m'] }],
    ['resolve', (s: MainStore) => s.resolve('/wc/m', 'theirs-full'), 'svn_resolve', { paths: ['/wc/m'], accept: 'theirs-full' }],
    ['switch', (s: MainStore) => s.switchTo('file:///repo/b'), 'svn_switch', { url: 'file:///repo/b', path: '/wc' }],
    ['merge', (s: MainStore) => s.merge('file:///repo/b', '3:5'), 'svn_merge', { source: 'file:///repo/b', path: '/wc', revisions: '3:5', preview: false }],
    // The copy itself follows once svn_info has found no such destination (views/branches tests).
    ['branch', (s: MainStore) => s.createBranch('file:///r/t', 'file:///r/b', 'm'), 'svn_info', { path: 'file:///r/b' }],
  ])('%s goes through the runner with its arguments', async (_l, trigger, name, args) => {
    const store = await openedStore('/wc', items);
    store.toggleSelection('/wc/m');
    void trigger(store);
    expect(store.getState().busy).toBe(true);
    expect(fake.calls[0]).toMatchObject({ name, args });
  });

  it('merge preview answers the output, or the failure text, with no busy, banner or refresh', async () => {
    const store = await openedStore();
    const ok = store.mergePreview('file:///r/b', '');
    expect(store.getState().busy).toBe(false);
    fake.next('svn_merge').resolve('--- Merging r4');
    await expect(ok).resolves.toBe('--- Merging r4');
    const bad = store.mergePreview('file:///r/b', '');
    fake.next('svn_merge').reject('svn: E195012: unrelated');
    await expect(bad).resolves.toBe('svn: E195012: unrelated');
    expect(store.getState().bannerText).toBeNull();
    expect(fake.names()).toEqual(['svn_merge', 'svn_merge']);
  });

  it('creating a patch shows where it went and does not refresh', async () => {
    const store = await openedStore();
    fake.respond('plugin:dialog|save', () => '/tmp/out.patch');
    const run = store.createPatch();
    await settle();
    expect(fake.calls[0].args).toEqual({ options: { defaultPath: 'cambios.patch' } });
    expect(fake.calls[1]).toMatchObject({ name: 'svn_create_patch', args: { target: '/wc', outFile: '/tmp/out.patch' } });
    fake.next('svn_create_patch').resolve('/tmp/out.patch');
    await run;
    expect(store.getState().bannerText).toBe('Patch guardado en /tmp/out.patch');
    expect(fake.names()).toEqual(['plugin:dialog|save', 'svn_create_patch']);
  });

  it('applying a patch picks the file first; a cancel sends nothing', async () => {
    const store = await openedStore();
    fake.respond('plugin:dialog|open', () => null);
    await store.applyPatch();
    expect(fake.names()).toEqual(['plugin:dialog|open']);
    fake.respond('plugin:dialog|open', () => '/tmp/x.patch');
    void store.applyPatch();
    await settle();
    expect(fake.calls[1].args).toEqual({ options: { directory: false, multiple: false } });
    expect(fake.calls[2]).toMatchObject({ name: 'svn_apply_patch', args: { patchFile: '/tmp/x.patch', wc: '/wc' } });
  });

  it('clicking file A and then B before A answers shows only B', async () => {
    const store = await openedStore();
    void store.selectActive('/wc/a');
    void store.selectActive('/wc/b');
    const [catA, readA, catB, readB] = fake.calls;
    catB.resolve(shownText('base B'));
    readB.reject('No se pudo leer /wc/b: gone');
    await settle();
    catA.resolve(shownText('base A'));
    readA.resolve(shownText('local A'));
    await settle();
    expect(store.getState()).toMatchObject({ activePath: '/wc/b', diffBase: 'base B', diffLocal: '', diffLoading: false });
    expect(catA.args).toEqual({ target: '/wc/a', detect: true });
    expect(readA.args).toEqual({ path: '/wc/a', detect: true });
  });

  it.each([
    ['a binary side puts the notice in place of the diff', shownText('PNG base'), { kind: 'binary', text: '', encoding: null },
      { diffBase: '', diffLocal: '', diffNotice: 'Sin contenido de texto (¿archivo binario?).', diffNote: null }],
    ['a Latin-1 file is shown decoded and says so', { kind: 'text', text: 'año niño\n', encoding: 'windows-1252' },
      { kind: 'text', text: 'año niño corazón\n', encoding: 'windows-1252' },
      { diffBase: 'año niño\n', diffLocal: 'año niño corazón\n', diffNotice: null, diffNote: 'Codificación: Windows-1252 (el archivo no es UTF-8).' }],
    ['a file too large to show puts its notice in place of the diff', shownText('x'),
      { kind: 'too_large', text: 'El archivo ocupa 65 MB; ábrelo con la herramienta externa.', encoding: null },
      { diffBase: '', diffLocal: '', diffNotice: 'El archivo ocupa 65 MB; ábrelo con la herramienta externa.' }],
    ['a missing file keeps its base against an empty side', shownText('viejo\n'), 'No se pudo leer /wc/a: No such file',
      { diffBase: 'viejo\n', diffLocal: '', diffNotice: null, diffNote: null }],
  ])('%s', async (_label, base, local, expected) => {
    const store = await openedStore();
    void store.selectActive('/wc/a');
    fake.next('svn_cat').resolve(base);
    if (typeof local === 'string') fake.next('read_file').reject(local);
    else fake.next('read_file').resolve(local);
    await settle();
    expect(store.getState()).toMatchObject({ ...expected, diffLoading: false });
  });
});

describe('revision diff window', () => {
  it('targets the repository root; only the latest request fills it; a failure keeps it open', async () => {
    const store = await openedStore();
    void store.showRevision('5');
    expect(store.getState()).toMatchObject({ diffWindowTitle: 'Cambios de r5', diffWindowLoading: true });
    store.setRangeFrom(' 5 ');
    store.setRangeTo('8');
    void store.compareRange();
    expect(store.getState().diffWindowTitle).toBe('Diff r 5  → r8');
    expect(fake.calls[1]).toMatchObject({ name: 'svn_diff_revs', args: { target: 'file:///repo', from: '5', to: '8' } });
    fake.calls[1].reject('svn: E160006: No such revision 8');
    await settle();
    fake.calls[0].resolve('Index: old');
    await settle();
    expect(store.getState()).toMatchObject({
      diffWindowTitle: 'Diff r 5  → r8',
      diffWindowText: '',
      diffWindowLoading: false,
      bannerText: 'svn: E160006: No such revision 8',
    });
  });

  it('closing while loading turns the loading off at once; the late answer changes nothing', async () => {
    const store = await openedStore();
    void store.showRevision('5');
    store.closeDiffWindow();
    expect(store.getState()).toMatchObject({ diffWindowTitle: null, diffWindowLoading: false, loading: false });
    fake.next('svn_diff_change').resolve('Index: late');
    await settle();
    expect(store.getState()).toMatchObject({ diffWindowTitle: null, diffWindowText: '', diffWindowLoading: false });
  });

  it('without a repository root the diff is limited to the working copy path', async () => {
    const store = await openedStore();
    store.refresh();
    fake.next('svn_status').resolve([item('/wc/a')]);
    fake.next('svn_info').resolve(info('file:///repo/trunk', null));
    await settle();
    void store.showRevision('3');
    expect(fake.next('svn_diff_change').args).toEqual({ target: '/wc', rev: '3' });
  });

  it('comparing needs both inputs non-blank', async () => {
    const store = await openedStore();
    store.setRangeFrom('3');
    store.setRangeTo('   ');
    expect(store.canCompare()).toBe(false);
    await store.compareRange();
    expect(fake.names()).toEqual([]);
  });
});

describe('checkout and projects', () => {
  it('a WordPress-layout checkout whose depth changes fail still opens the new working copy', async () => {
    const store = await openedStore();
    const run = store.checkout('https://plugins.svn.wordpress.org/mi-plugin', '/w/p', 'ana', undefined, true);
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

  it('a failed checkout keeps the dialog open and shows the text, with no prompt', async () => {
    const store = await openedStore();
    store.openCheckout();
    const run = store.checkout('svn://h/r', '/w/x', null, null, false);
    expect(fake.calls[0]).toMatchObject({ name: 'svn_checkout', args: { url: 'svn://h/r', dir: '/w/x' } });
    fake.next('svn_checkout').reject(AUTH_TEXT);
    await run;
    expect(store.getState()).toMatchObject({ checkoutOpen: true, bannerText: AUTH_TEXT, credentialsPromptOpen: false, wcPath: '/wc' });
  });

  it('a project whose folder is no working copy opens the checkout pre-filled; success saves the project', async () => {
    const store = await openedStore();
    const project = { id: 'p1', name: 'Mi plugin', url: 'svn://h/r', wc: '/w/old', username: 'ana' };
    storage.setItem('dorlemix.projects', JSON.stringify([project]));
    const opening = store.openProject(project);
    expect(storage.getItem('dorlemix.lastProject')).toBe('p1');
    fake.next('svn_info').reject('svn: E155007: not a working copy');
    await opening;
    expect(store.getState()).toMatchObject({
      checkoutOpen: true,
      checkoutInitial: { url: 'svn://h/r', dir: '/w/old', username: 'ana' },
      pendingProject: project,
      bannerText: null,
    });
    expect(store.credentialsPromptUser()).toBe('ana');

    const run = store.checkout('svn://h/r', '/w/new', null, null, false);
    fake.next('svn_checkout').resolve('ok');
    await settle();
    answerRefresh();
    await run;
    expect(JSON.parse(storage.getItem('dorlemix.projects')!)).toEqual([{ ...project, wc: '/w/new', username: '' }]);
    expect(store.getState()).toMatchObject({ pendingProject: null, checkoutOpen: false, wcPath: '/w/new', currentProject: project });
  });

  it('a project with a live working copy opens it; opening a folder then clears the current project', async () => {
    const store = await openedStore();
    const opening = store.openProject({ id: 'p2', name: 'x', url: '', wc: '/w/live' });
    fake.next('svn_info').resolve(info('svn://h/x'));
    await opening;
    expect(store.getState().wcPath).toBe('/w/live');
    expect(store.credentialsPromptUser()).toBe('');
    fake.respond('plugin:dialog|open', () => '/w/other');
    await store.openWorkingCopy();
    expect(store.getState().currentProject).toBeNull();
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
    const run = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    const submit = store.submitCredentials('ana', 'pw');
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
    await store.openWorkingCopy();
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
    store.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info(`${SERVE}/trunk`, SERVE));
    await settle();
    expect(fake.names()).toEqual(['svn_status', 'svn_info']);
    const opening = store.openProject({ id: 'p', name: 'local', url: 'file:///srv/r', wc: '/w/local' });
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
    const run = store.checkout('https://plugins.svn.wordpress.org/p', '/w/p', null, null, false);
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
    const same = store.checkout('svn://127.0.0.1/repo/branches/b', '/w/b', undefined, undefined, false);
    fake.next('svn_checkout').resolve('ok');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('svn://127.0.0.1/repo/branches/b', 'svn://127.0.0.1/repo'));
    await same;
    await settle();
    expect(fake.names()).toEqual(['svn_checkout', 'svn_status', 'svn_info']);
    expect(store.getState().hasCredentials).toBe(true);

    fake.calls.length = 0;
    const other = store.checkout('http://127.0.0.1:8080/svn/x', '/w/x', 'bea', 'pb', false);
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
    expect(store.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(true);
    expect(fake.names()).toEqual([]);
    expect(store.getState().hasCredentials).toBe(true);
    expect(store.keychainCredentialsSet('ana', 'https://plugins.svn.wordpress.org/p')).toBe(false);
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
    const run = store.update();
    fake.next('svn_update').reject(AUTH_TEXT);
    await run;
    void store.submitCredentials('ana', 'pw');
    expect(fake.next('svn_set_credentials').args).toEqual({ username: 'ana', password: 'pw', server });
  });

  it('the keychain with a file:// working copy open drops the pair; with none open it keeps it for the next opening', async () => {
    const local = await openedStore();
    fake.respond('svn_set_credentials', () => null);
    expect(local.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(false);
    await settle();
    expect(sent()).toEqual([CLEAR]);

    fake.calls.length = 0;
    const store = makeStore();
    expect(store.keychainCredentialsSet('ana', 'svn://127.0.0.1/repo')).toBe(true);
    expect(store.getState().hasCredentials).toBe(true);
    await openFolder(store, '/wc', `${SERVE}/trunk`, SERVE);
    expect(store.getState().hasCredentials).toBe(true);
    await openFolder(store, '/local', 'file:///srv/r');
    expect(sent().filter(([name]) => name === 'svn_set_credentials')).toEqual([CLEAR]);
    expect(store.getState().hasCredentials).toBe(false);
  });
});

describe('tabs, shortcuts and the WordPress rule', () => {
  const key = (k: string, mods: Partial<KeyPress> = {}) => {
    const press = { key: k, ctrlKey: false, metaKey: false, preventDefault: vi.fn(), ...mods };
    return press;
  };

  it('F5 and Ctrl+R refresh without looking at busy; Ctrl+3 picks the repository tab; Ctrl+5 needs WordPress', async () => {
    const store = await openedStore();
    void store.update(); // busy
    fake.calls.length = 0;
    const f5 = key('F5', { ctrlKey: true });
    store.handleKey(f5);
    expect(f5.preventDefault).toHaveBeenCalled();
    store.handleKey(key('r', { metaKey: true }));
    expect(fake.names()).toEqual(['svn_status', 'svn_info', 'svn_status', 'svn_info']);
    const plainR = key('r');
    store.handleKey(plainR);
    expect(plainR.preventDefault).not.toHaveBeenCalled();

    store.handleKey(key('3', { ctrlKey: true }));
    expect(store.getState().activeTab).toBe('repo');
    const five = key('5', { ctrlKey: true });
    store.handleKey(five);
    expect(five.preventDefault).toHaveBeenCalled();
    expect(store.getState().activeTab).toBe('repo');
  });

  it('a WordPress tab falls back to changes when the repository stops being on WordPress.org', async () => {
    const store = await openedStore();
    store.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org/x/trunk', 'https://plugins.svn.wordpress.org/x'));
    await settle();
    store.handleKey(key('5', { ctrlKey: true }));
    expect(store.getState().activeTab).toBe('wordpress');
    store.refresh();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve(info('https://plugins.svn.wordpress.org.evil.test/x'));
    await settle();
    expect(store.getState()).toMatchObject({ isWordPressRepo: false, activeTab: 'changes' });
  });
});

describe('settings, keychain, WordPress source and the svn install', () => {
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

  it('the external tool opens the active path; its failure goes to the banner', async () => {
    const store = await openedStore();
    store.saveSettings({ theme: 'auto', lang: 'es', externalTool: 'meld' }, false);
    expect(canOpenExternal(store.getState())).toBe(false);
    void store.selectActive('/wc/a');
    expect(canOpenExternal(store.getState())).toBe(true);
    fake.calls.length = 0;
    const run = store.openExternal();
    fake.next('open_in_tool').reject("No se pudo lanzar 'meld': No such file or directory (os error 2)");
    await run;
    expect(fake.calls[0].args).toEqual({ cmd: 'meld', path: '/wc/a' });
    expect(store.getState().bannerText).toBe("No se pudo lanzar 'meld': No such file or directory (os error 2)");
  });

  it('closing the keychain bumps credentialsVersion; a new WordPress source is stored per working copy', async () => {
    const store = await openedStore('/wc');
    store.openKeychain();
    store.closeKeychain();
    expect(store.getState()).toMatchObject({ keychainOpen: false, credentialsVersion: 1 });
    store.setWpSource('/src/plugin');
    expect(storage.getItem('dorlemix.wpSource:/wc')).toBe('/src/plugin');
  });

  it.each([
    ['install fails', () => 'Plataforma no soportada para auto-instalación.', null, 'Plataforma no soportada para auto-instalación.', null],
    ['installed but not found', () => 'ok', 'missing', 'svn instalado. Reinicia Velmo para que lo detecte.', null],
    ['installed and found', () => 'ok', '1.14.3', null, '1.14.3'],
  ])('svn install: %s', async (_l, installAnswer, checkAnswer, error, version) => {
    const store = makeStore();
    const run = store.installSvn();
    expect(store.getState()).toMatchObject({ installingSvn: true, svnError: null, loading: true });
    const install = fake.next('svn_install');
    if (checkAnswer === null) install.reject(installAnswer());
    else install.resolve(installAnswer());
    await settle();
    if (checkAnswer === 'missing') fake.next('svn_check').reject("No se encontró 'svn'.");
    else if (checkAnswer !== null) fake.next('svn_check').resolve(checkAnswer);
    await run;
    expect(store.getState()).toMatchObject({ installingSvn: false, svnError: error, svnVersion: version });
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
