import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inspectionOf } from './fakeWpBridge';
import { fake, freshPanelBackEnd, inputs, panel, readyPanel, settle, SRC, URL_ROOT, wait, WC } from './panelHarness';
import type { PanelInputs } from './panelStore';

beforeEach(freshPanelBackEnd);
afterEach(() => vi.useRealTimers());

describe('showing the panel', () => {
  it('lists tags and the stored user at once, inspects after 250 ms and fills the default tag', async () => {
    const store = panel();
    await settle();
    expect(fake.names()).toEqual(['svn_list', 'svn_auth_list']);
    expect(fake.callsOf('svn_list')[0].args).toEqual([`${URL_ROOT}/tags`]);
    const v0 = store.getView();
    expect(v0.serverTags).toEqual(['0.9.0']);
    expect(v0.storedUser).toBe('ana');
    expect(v0.canPublish).toBe(false);
    await wait(249);
    expect(fake.callsOf('wp_inspect')).toHaveLength(0);
    await wait(1);
    // The inspection's three commands one after another; the default tag's local query beside them.
    const inspection = fake.calls.slice(2).filter((c) => !String(c.args[0]).includes('/tags/'));
    expect(inspection.map((c) => [c.name, ...c.args])).toEqual([
      ['wp_inspect', SRC, `${WC}/assets`, ''],
      ['wp_sync_plan', SRC, `${WC}/trunk`],
      ['svn_status', `${WC}/assets`],
    ]);
    expect(fake.calls.filter((c) => String(c.args[0]).includes('/tags/')).map((c) => [c.name, c.args[0]])).toEqual([
      ['svn_status', `${WC}/tags/1.0.0`],
      ['svn_info', `${WC}/tags/1.0.0`],
    ]);
    const v1 = store.getView();
    expect(v1.tagText).toBe('1.0.0');
    // The first inspection was for the empty tag: not the one to publish.
    expect(v1.canPublish).toBe(false);
    expect(v1.inspectionPending).toBe(true);
    await wait(250);
    expect(fake.callsOf('wp_inspect')[1].args).toEqual([SRC, `${WC}/assets`, '1.0.0']);
    expect(store.getView().canPublish).toBe(true);
    expect(store.getView().assetChangeCount).toBe(0);
  });

  it('typing turns into one inspection, with the tag trimmed; the button waits for it', async () => {
    const store = await readyPanel();
    fake.calls.length = 0;
    for (const text of ['1', '1.1', ' 1.1.0 ']) {
      store.setTagText(text);
      expect(store.getView().canPublish).toBe(false);
      await wait(100);
    }
    expect(fake.callsOf('wp_inspect')).toHaveLength(0);
    await wait(150);
    expect(fake.callsOf('wp_inspect').map((c) => c.args[2])).toEqual(['1.1.0']);
    expect(fake.callsOf('svn_status').slice(0, 3).map((c) => c.args[0])).toEqual([
      `${WC}/tags/1`,
      `${WC}/tags/1.1`,
      `${WC}/tags/1.1.0`,
    ]);
    expect(store.getView().tag).toBe('1.1.0');
    expect(store.getView().tagText).toBe(' 1.1.0 ');
    expect(store.getView().canPublish).toBe(true);
  });

  it('a tag typed while the empty-tag inspection runs is kept, not replaced by the default', async () => {
    const store = panel();
    await settle();
    fake.holdNames.add('wp_inspect');
    await wait(250);
    expect(fake.callsOf('wp_inspect').map((c) => c.args[2])).toEqual(['']);
    store.setTagText('2.0.0');
    fake.holdNames.clear();
    fake.held.get('wp_inspect')!.splice(0, 1)[0]();
    await settle();
    expect(store.getView().tagText).toBe('2.0.0');
    await wait(250);
    expect(fake.callsOf('wp_inspect').map((c) => c.args[2])).toEqual(['', '2.0.0']);
    expect(store.getView().tagText).toBe('2.0.0');
  });

  it('an inspection overtaken by a newer one is dropped and keeps "inspecting" on', async () => {
    const store = await readyPanel();
    fake.holdNames.add('wp_inspect');
    store.review();
    await settle();
    fake.inspection = inspectionOf({ plugin_name: 'Nuevo' });
    store.review();
    await settle();
    fake.holdNames.clear();
    const [older] = fake.held.get('wp_inspect')!.splice(0, 1);
    fake.inspection = inspectionOf({ plugin_name: 'Viejo' });
    older();
    await settle();
    expect(store.getView().inspecting).toBe(true);
    fake.inspection = inspectionOf({ plugin_name: 'Nuevo' });
    fake.release('wp_inspect');
    await settle();
    expect(store.getView().inspecting).toBe(false);
    expect(store.getView().inspection?.plugin_name).toBe('Nuevo');
  });

  it('a failed inspection empties the grid, shows the text and the button stays off', async () => {
    const store = await readyPanel();
    store.selectSubTab('changes');
    await store.selectPlanRow('readme.txt', 'modified');
    fake.failures.set('wp_sync_plan', 'La copia de trabajo no tiene trunk: /home/ana/wp/mi-plugin/trunk');
    store.review();
    await settle();
    const v = store.getView();
    expect(v.panelError).toBe('La copia de trabajo no tiene trunk: /home/ana/wp/mi-plugin/trunk');
    expect([v.inspection, v.plan, v.selectedPath, v.assetChangeCount]).toEqual([null, null, null, null]);
    expect(v.canPublish).toBe(false);
    expect(v.subTab).toBe('changes');
  });

  it('a blocking finding disables the button; a warning does not', async () => {
    fake.inspection = inspectionOf({ warnings: [{ code: 'no_assets', blocking: false, detail: 'x' }] });
    const store = await readyPanel();
    expect(store.getView().canPublish).toBe(true);
    fake.inspection = inspectionOf({ warnings: [{ code: 'no_readme', blocking: true, detail: 'No hay readme.txt en la raíz.' }] });
    store.review();
    await settle();
    expect(store.getView().canPublish).toBe(false);
    expect(await store.publish()).toBe(false);
    expect(fake.callsOf('wp_sync_apply')).toHaveLength(0);
  });

  it.each<[string, Partial<PanelInputs>]>([
    ['another working copy with the same source', { wc: '/home/ana/wp/otro-plugin' }],
    ['another plugin root', { wcUrl: 'https://plugins.svn.wordpress.org/otro-plugin' }],
  ])('%s: the button waits for an inspection of it', async (_l, patch) => {
    const store = await readyPanel();
    expect(store.getView().canPublish).toBe(true);
    fake.calls.length = 0;
    store.setInputs(inputs(patch));
    expect(store.getView().canPublish).toBe(false);
    expect(await store.publish()).toBe(false);
    await wait(250);
    expect(fake.callsOf('wp_inspect')[0].args[1]).toBe(`${patch.wc ?? WC}/assets`);
    expect(store.getView().canPublish).toBe(true);
  });

  it('a rejected tag keeps the button off and asks nothing about a local folder', async () => {
    const store = await readyPanel();
    fake.calls.length = 0;
    store.setTagText('1.0/x');
    await wait(250);
    expect(fake.callsOf('svn_status').map((c) => c.args[0])).toEqual([`${WC}/assets`]);
    expect(store.getView().localTagStatus).toBeNull();
    expect(store.getView().canPublish).toBe(false);
  });
});
