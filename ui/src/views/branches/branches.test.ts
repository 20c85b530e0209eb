import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import type { ListEntry } from '../../bridge/types';
import { createMainStore, type MainStore } from '../../app/mainStore';
import { memoryStore } from '../../app/storage';
import { BranchesModel, pickerOptions, previewText, type BranchOperations } from './branchesModel';
import { DESTINATION_ENDS_WITH_SLASH, destinationExists } from '../../app/destinationCheck';

const dir = (name: string): ListEntry => ({ name, kind: 'dir', revision: '1', author: null, date: null, size: null });
const file = (name: string): ListEntry => ({ ...dir(name), kind: 'file' });

function operations() {
  return {
    createBranch: vi.fn(async () => undefined),
    switchTo: vi.fn(async () => undefined),
    mergePreview: vi.fn(async () => ''),
    merge: vi.fn(async () => undefined),
  } satisfies BranchOperations;
}

describe('fields and pickers', () => {
  it('starts from the current URL and the root; no root means an empty destination and no listing', () => {
    const list = vi.fn(async () => [dir('x')]);
    const withRoot = new BranchesModel('file:///r/trunk', 'file:///r', operations(), list);
    expect(withRoot.getState()).toMatchObject({
      copySource: 'file:///r/trunk',
      copyDestination: 'file:///r/branches/',
      copyMessage: '',
      switchUrl: 'file:///r/trunk',
      mergeSource: 'file:///r/trunk',
      mergeRevisions: '',
      previewResult: null,
    });
    const noRoot = new BranchesModel('file:///r/trunk', '', operations(), list);
    noRoot.start();
    expect(noRoot.getState().copyDestination).toBe('');
    expect(list).not.toHaveBeenCalled();
    expect(pickerOptions('', [])).toEqual([{ label: '— elegir rama —', value: '' }]);
  });

  it('lists the branch folders in listing order, again on a new root, and nothing on failure', async () => {
    const list = vi.fn(async (target: string) => {
      if (target === 'file:///r/branches') return [dir('zeta'), file('README'), dir('alfa')];
      throw "svn: E170000: URL 'file:///s/branches' doesn't exist";
    });
    const model = new BranchesModel('file:///r/trunk', 'file:///r', operations(), list);
    model.start();
    await settle();
    expect(model.getState().branchNames).toEqual(['zeta', 'alfa']);
    expect(pickerOptions('file:///r', model.getState().branchNames)).toEqual([
      { label: '— elegir rama —', value: '' },
      { label: 'trunk', value: 'file:///r/trunk' },
      { label: 'zeta', value: 'file:///r/branches/zeta' },
      { label: 'alfa', value: 'file:///r/branches/alfa' },
    ]);
    model.edit('copyDestination', 'x');
    model.setRoot('file:///s');
    await settle();
    expect(list.mock.calls.map((c) => c[0])).toEqual(['file:///r/branches', 'file:///s/branches']);
    expect(model.getState().branchNames).toEqual([]);
    expect(model.getState().copyDestination).toBe('x'); // fields are not reset
  });

  it('enables each button only for non-blank fields and when not busy; sends the fields trimmed', async () => {
    const ops = operations();
    const model = new BranchesModel('file:///r/trunk', 'file:///r', ops, async () => []);
    expect(model.canCreate(false)).toBe(false); // empty message
    model.edit('copyMessage', '   ');
    expect(model.canCreate(false)).toBe(false);
    model.edit('copyMessage', ' Rama nueva ');
    model.edit('copyDestination', '  file:///r/branches/b1 ');
    expect(model.canCreate(false)).toBe(true);
    expect(model.canCreate(true)).toBe(false);
    await model.create();
    expect(ops.createBranch).toHaveBeenCalledWith('file:///r/trunk', 'file:///r/branches/b1', 'Rama nueva');

    model.edit('switchUrl', ' \t');
    expect(model.canSwitch(false)).toBe(false);
    model.edit('switchUrl', ' file:///r/branches/b1 ');
    await model.switchTo();
    expect(ops.switchTo).toHaveBeenCalledWith('file:///r/branches/b1');

    model.edit('mergeSource', '  ');
    expect([model.canPreview(false), model.canMerge(false)]).toEqual([false, false]);
    model.edit('mergeSource', ' file:///r/branches/b1');
    model.edit('mergeRevisions', ' 3:8 ');
    await model.merge();
    expect(ops.merge).toHaveBeenCalledWith('file:///r/branches/b1', '3:8');
  });

  it('refuses a second preview while one runs but not a merge; drops the result of a left view', async () => {
    let finish: (text: string) => void = () => undefined;
    const ops = { ...operations(), mergePreview: vi.fn(() => new Promise<string>((r) => (finish = r))) };
    const model = new BranchesModel('file:///r/trunk', 'file:///r', ops, async () => []);
    model.start();
    const first = model.preview();
    expect(model.getState().previewRunning).toBe(true);
    expect([model.canPreview(false), model.canMerge(false)]).toEqual([false, true]);
    void model.preview();
    expect(ops.mergePreview).toHaveBeenCalledTimes(1);
    finish('\n\n--- Merging r2 through r4 into \'.\':\nU    a.txt\n\n');
    await first;
    expect(model.getState()).toMatchObject({ previewRunning: false });
    expect(previewText(model.getState().previewResult!)).toBe("--- Merging r2 through r4 into '.':\nU    a.txt");
    expect(previewText(' \n\t ')).toBe('(sin cambios)');
    void model.preview();
    model.dispose();
    finish('late');
    await settle();
    expect(model.getState().previewResult).not.toBe('late');
  });
});

// The view's operations are the main view's handlers; these run them against a fake back end.
describe('with the main view', () => {
  let fake: FakeIpc;
  let store: MainStore;

  beforeEach(async () => {
    fake = installFakeIpc();
    fake.respond('svn_check', () => '1.14.2');
    fake.respond('plugin:updater|check', () => null);
    store = createMainStore({
      storage: memoryStore({ 'dorlemix.wc': '/wc' }),
      applyTheme() {},
      reload() {},
      startUpdateCheck() {},
    });
    store.start();
    fake.next('svn_set_credentials').resolve(null);
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve({ url: 'file:///r/trunk', revision: '9', root: 'file:///r' });
    await settle();
    fake.calls.length = 0;
  });

  // What the preview sends for each revisions text, and what the box then shows. The back end
  // merges automatically for "", one change for "5", a range for "3:8" and refuses "-5".
  it.each([
    ['', ''],
    [' 5 ', '5'],
    ['3:8', '3:8'],
    ['-5', '-5'],
  ])('preview with revisions %j sends %j', async (typed, sent) => {
    const model = new BranchesModel('file:///r/trunk', 'file:///r', store.wcActions, async () => []);
    model.start();
    model.edit('mergeSource', 'file:///r/branches/b1');
    model.edit('mergeRevisions', typed);
    const run = model.preview();
    const call = fake.next('svn_merge');
    expect(call.args).toEqual({ source: 'file:///r/branches/b1', path: '/wc', revisions: sent, preview: true });
    if (sent.startsWith('-')) call.reject(`Rango de revisiones no válido: ${sent}`);
    else call.resolve('--- Merging\n');
    await run;
    expect(model.getState().previewResult).toBe(sent.startsWith('-') ? 'Rango de revisiones no válido: -5' : '--- Merging\n');
    expect(store.getState().bannerText).toBeNull();
    expect(fake.names()).toEqual(['svn_merge']);
  });

  it('merge with a refused range shows the text in the banner, after the refresh that follows any failure', async () => {
    const run = store.wcActions.merge('file:///r/branches/b1', '-5');
    fake.next('svn_merge').reject('Rango de revisiones no válido: -5');
    await settle();
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve({ url: 'file:///r/trunk', revision: '9', root: 'file:///r' });
    await run;
    expect(store.getState().bannerText).toBe('Rango de revisiones no válido: -5');
  });

  it('refuses a destination ending in "/" before any command', async () => {
    await store.wcActions.createBranch('file:///r/trunk', 'file:///r/branches/', 'm');
    expect(fake.names()).toEqual([]);
    expect(store.getState()).toMatchObject({ bannerText: DESTINATION_ENDS_WITH_SLASH, busy: false });
  });

  it('refuses a destination that exists, copying nothing and refreshing nothing', async () => {
    const run = store.wcActions.createBranch('file:///r/trunk', 'file:///r/branches/b1', 'm');
    expect(store.getState().busy).toBe(true);
    fake.next('svn_info').resolve({ url: 'file:///r/branches/b1', revision: '4', root: 'file:///r' });
    await run;
    expect(fake.names()).toEqual(['svn_info']);
    expect(fake.calls[0].args).toEqual({ path: 'file:///r/branches/b1' });
    expect(store.getState().bannerText).toBe(destinationExists('file:///r/branches/b1'));
  });

  it('copies to a destination that does not exist yet, then refreshes', async () => {
    const run = store.wcActions.createBranch('file:///r/trunk', 'file:///r/tags/1.0', 'Etiqueta 1.0');
    fake.next('svn_info').reject("svn: E170000: URL 'file:///r/tags/1.0' doesn't exist");
    await settle();
    fake.next('svn_copy').resolve('Committed revision 10.');
    await settle();
    expect(fake.calls[1].args).toEqual({ src: 'file:///r/trunk', dst: 'file:///r/tags/1.0', message: 'Etiqueta 1.0' });
    fake.next('svn_status').resolve([]);
    fake.next('svn_info').resolve({ url: 'file:///r/trunk', revision: '10', root: 'file:///r' });
    await run;
    expect(store.getState()).toMatchObject({ bannerText: null, busy: false });
  });
});
