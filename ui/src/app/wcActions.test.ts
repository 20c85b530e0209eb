import { beforeEach, describe, expect, it } from 'vitest';
import { settle } from '../bridge/fakeIpc';
import type { MainStore } from './mainStore';
import { AUTH_TEXT, answerRefresh, changesItems, fake, freshBackEnd, info, item, openedStore } from './mainStoreHarness';

beforeEach(freshBackEnd);

describe('Changes tab actions', () => {
  const items = changesItems;

  it('Add with only versioned paths selected shows the notice and sends nothing', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/m');
    await store.wcActions.addSelected();
    expect(fake.names()).toEqual([]);
    expect(store.getState().bannerText).toBe('No hay archivos sin versionar seleccionados para añadir.');
  });

  it('Add sends the unversioned selected paths in status order', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleMany(['/wc/u2', '/wc/m', '/wc/u1'], true);
    void store.wcActions.addSelected();
    expect(fake.calls[0]).toMatchObject({ name: 'svn_add', args: { paths: ['/wc/u1', '/wc/u2'] } });
  });

  it('commit deletes the missing paths first, then commits all selected and nothing under them', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/m');
    store.workingCopy.toggleSelection('/wc/gone');
    const run = store.wcActions.commit('Arreglo\n');
    fake.next('svn_delete').resolve('D gone');
    await settle();
    fake.next('svn_commit').resolve('Committed revision 8.');
    await settle();
    answerRefresh([]);
    await run;
    expect(fake.calls.slice(0, 2).map((c) => [c.name, c.args])).toEqual([
      ['svn_delete', { paths: ['/wc/gone'] }],
      ['svn_commit', { paths: ['/wc/m', '/wc/gone'], message: 'Arreglo\n', depth: 'empty' }],
    ]);
    expect(store.getState().selection).toEqual([]);
  });

  it('a commit that fails after its delete step ran: the list shows the deletion, the banner the failure', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/m');
    store.workingCopy.toggleSelection('/wc/gone');
    const run = store.wcActions.commit('Arreglo');
    fake.next('svn_delete').resolve('D gone');
    await settle();
    const outOfDate = "svn: E155011: Commit failed (details follow):\nsvn: E155011: File '/wc/m' is out of date";
    fake.next('svn_commit').reject(outOfDate);
    await settle();
    fake.next('svn_status').resolve([item('/wc/m'), item('/wc/gone', 'deleted')]);
    fake.next('svn_info').resolve(info('file:///repo/trunk', 'file:///repo'));
    await run;
    expect(store.getState()).toMatchObject({
      statusItems: [item('/wc/m'), item('/wc/gone', 'deleted')],
      selection: ['/wc/m', '/wc/gone'],
      bannerText: outOfDate,
      busy: false,
    });
  });

  it('the commit tells whether it went through, also after the credentials prompt', async () => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/m');
    const outcomes: boolean[] = [];
    const told = (done: boolean) => outcomes.push(done);

    // Refused by the server: told false once the banner shows the text.
    const refused = store.wcActions.commit('uno', told);
    fake.next('svn_commit').reject('svn: E165001: Commit blocked by pre-commit hook');
    await settle();
    answerRefresh();
    await refused;
    expect(outcomes).toEqual([false]);
    expect(store.getState().bannerText).toBe('svn: E165001: Commit blocked by pre-commit hook');

    // Went through: told true.
    const done = store.wcActions.commit('dos', told);
    fake.next('svn_commit').resolve('Committed revision 9.');
    await settle();
    answerRefresh();
    await done;
    expect(outcomes).toEqual([false, true]);

    // An authorisation failure tells nothing until the prompt is answered; closing it tells false.
    const asked = store.wcActions.commit('tres', told);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await asked;
    expect(store.getState().credentialsPromptOpen).toBe(true);
    expect(outcomes).toEqual([false, true]);
    store.credentials.closeCredentialsPrompt();
    expect(outcomes).toEqual([false, true, false]);

    // The repeat decides: refused again, told false.
    const again = store.wcActions.commit('cuatro', told);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await again;
    const submit = store.credentials.submitCredentials('ana', 'x');
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    expect(outcomes).toEqual([false, true, false]);
    fake.next('svn_commit').reject(AUTH_TEXT);
    await settle();
    answerRefresh();
    await submit;
    expect(outcomes).toEqual([false, true, false, false]);
  });

  it.each([
    ['revert', (s: MainStore) => s.wcActions.revertSelected(), 'svn_revert', { paths: ['/wc/m'], recursive: false }],
    ['lock', (s: MainStore) => s.wcActions.lockSelected(), 'svn_lock', { paths: ['/wc/m'] }],
    ['unlock', (s: MainStore) => s.wcActions.unlockSelected(), 'svn_unlock', { paths: ['/wc/m'] }],
    ['resolve', (s: MainStore) => s.wcActions.resolve('/wc/m', 'theirs-full'), 'svn_resolve', { paths: ['/wc/m'], accept: 'theirs-full' }],
    ['switch', (s: MainStore) => s.wcActions.switchTo('file:///repo/b'), 'svn_switch', { url: 'file:///repo/b', path: '/wc' }],
    ['merge', (s: MainStore) => s.wcActions.merge('file:///repo/b', '3:5'), 'svn_merge', { source: 'file:///repo/b', path: '/wc', revisions: '3:5', preview: false }],
    // The copy itself follows once svn_info has found no such destination (views/branches tests).
    ['branch', (s: MainStore) => s.wcActions.createBranch('file:///r/t', 'file:///r/b', 'm'), 'svn_info', { path: 'file:///r/b' }],
  ])('%s goes through the runner with its arguments', async (_l, trigger, name, args) => {
    const store = await openedStore('/wc', items);
    store.workingCopy.toggleSelection('/wc/m');
    void trigger(store);
    expect(store.getState().busy).toBe(true);
    expect(fake.calls[0]).toMatchObject({ name, args });
  });

  it.each([
    ['update', (s: MainStore) => s.wcActions.update(), 'svn_update'],
    ['switch', (s: MainStore) => s.wcActions.switchTo('file:///repo/b'), 'svn_switch'],
    ['merge', (s: MainStore) => s.wcActions.merge('file:///repo/b', ''), 'svn_merge'],
  ])('%s whose output reports conflicts says so in the banner once the refresh is in', async (_l, trigger, name) => {
    const store = await openedStore();
    const run = trigger(store);
    fake.next(name).resolve("Updating '.':\n   C f.txt\nUpdated to revision 2.\nSummary of conflicts:\n  Tree conflicts: 1\n");
    await settle();
    expect(store.getState().bannerText).toBeNull();
    answerRefresh([{ path: '/wc/f.txt', status: 'conflicted', revision: null, conflicts: ['tree'] }]);
    await run;
    expect(store.getState().bannerText).toBe('Summary of conflicts:\n  Tree conflicts: 1');
    // A plain update after it clears the banner and shows nothing.
    const plain = store.wcActions.update();
    fake.next('svn_update').resolve("Updating '.':\nAt revision 2.\n");
    await settle();
    answerRefresh();
    await plain;
    expect(store.getState().bannerText).toBeNull();
  });

  it('merge preview answers the output, or the failure text, with no busy, banner or refresh', async () => {
    const store = await openedStore();
    const ok = store.wcActions.mergePreview('file:///r/b', '');
    expect(store.getState().busy).toBe(false);
    fake.next('svn_merge').resolve('--- Merging r4');
    await expect(ok).resolves.toBe('--- Merging r4');
    const bad = store.wcActions.mergePreview('file:///r/b', '');
    fake.next('svn_merge').reject('svn: E195012: unrelated');
    await expect(bad).resolves.toBe('svn: E195012: unrelated');
    expect(store.getState().bannerText).toBeNull();
    expect(fake.names()).toEqual(['svn_merge', 'svn_merge']);
  });

  it('creating a patch shows where it went and does not refresh', async () => {
    const store = await openedStore();
    fake.respond('plugin:dialog|save', () => '/tmp/out.patch');
    const run = store.wcActions.createPatch();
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
    await store.wcActions.applyPatch();
    expect(fake.names()).toEqual(['plugin:dialog|open']);
    fake.respond('plugin:dialog|open', () => '/tmp/x.patch');
    void store.wcActions.applyPatch();
    await settle();
    expect(fake.calls[1].args).toEqual({ options: { directory: false, multiple: false } });
    expect(fake.calls[2]).toMatchObject({ name: 'svn_apply_patch', args: { patchFile: '/tmp/x.patch', wc: '/wc' } });
  });
});
