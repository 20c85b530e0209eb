import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { busy, fake, freshPanelBackEnd, inputs, keychain, readyPanel, settle, URL_ROOT, WC } from './panelHarness';
import { trunkFact } from './rules';

beforeEach(freshPanelBackEnd);
afterEach(() => vi.useRealTimers());

describe('publishing from the panel', () => {
  it('a full run, then the same tag is refused: the listing now holds it', async () => {
    const store = await readyPanel({ hasCreds: true });
    store.selectSubTab('changes');
    await store.selectPlanRow('readme.txt', 'modified');
    expect(await store.publish()).toBe(true);
    const v = store.getView();
    expect(v.publishLog.at(-1)).toBe('Publicado. WordPress.org tarda unos minutos en reflejarlo.');
    expect(v.serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(v.plan).toEqual({ added: [], modified: [], deleted: [] });
    expect(v.selectedPath).toBeNull();
    expect(v.canPublish).toBe(false);
    expect(busy).toEqual([true, false]);
    fake.calls.length = 0;
    expect(await store.publish()).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it('leaving the tab during a run and coming back allows no second run', async () => {
    const first = await readyPanel();
    fake.holdNames.add('svn_copy');
    const running = first.publish();
    await settle();
    first.dispose();
    const second = await readyPanel();
    const v = second.getView();
    expect(v.publishing).toBe(true);
    expect(v.canPublish).toBe(false);
    expect(v.publishLog).toEqual(['Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.', 'Commit de trunk hecho.']);
    expect(await second.publish()).toBe(false);
    fake.release('svn_copy');
    await running;
    await settle();
    expect(fake.callsOf('svn_copy')).toHaveLength(1);
    expect(second.getView().publishing).toBe(false);
    expect(second.getView().serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(second.getView().canPublish).toBe(false);
    expect(busy).toEqual([true, false]);
  });

  it('an authentication failure opens the keychain and fills the banner; the next press goes on', async () => {
    fake.authorized = false;
    const store = await readyPanel();
    await store.publish();
    expect(keychain).toBe(1);
    expect(store.getView().panelError).toMatch(/^WordPress.org pide usuario y contraseña/);
    fake.authorized = true;
    store.setInputs(inputs({ credsVersion: 1 }));
    await settle();
    expect(store.getView().canPublish).toBe(true);
    await store.publish();
    expect(store.getView().panelError).toBeNull();
    expect(store.getView().publishLog.slice(0, 2)).toEqual(['trunk ya está al día, no hay nada que copiar.', 'Commit de trunk hecho.']);
    expect(fake.serverTags).toEqual(['0.9.0', '1.0.0']);
  });

  it('the run uses the values of the press: editing the tag meanwhile changes nothing', async () => {
    const store = await readyPanel();
    fake.holdNames.add('wp_sync_plan');
    const running = store.publish();
    await settle();
    store.setTagText('2.0.0');
    fake.holdNames.clear();
    fake.release('wp_sync_plan');
    await running;
    expect(fake.callsOf('svn_copy')[0].args[1]).toBe(`${URL_ROOT}/tags/1.0.0`);
  });

  it('a stale listing: the tag made elsewhere meanwhile is seen before the copy, nothing is copied', async () => {
    const store = await readyPanel();
    expect(store.getView().canPublish).toBe(true);
    fake.serverTags.push('1.0.0');
    await store.publish();
    expect(fake.callsOf('svn_copy')).toHaveLength(0);
    expect(store.getView().panelError).toBe('tags/1.0.0 ya existe en el repositorio.');
    expect(store.getView().serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(store.getView().canPublish).toBe(false);
  });

  it('a failed tags listing leaves the button on; the check before the copy still decides', async () => {
    fake.failures.set('svn_list', 'svn: E170013: Unable to connect to a repository');
    const store = await readyPanel();
    expect(store.getView().serverTags).toBeNull();
    expect(store.getView().canPublish).toBe(true);
    await store.publish();
    expect(fake.callsOf('svn_copy')).toHaveLength(0);
    expect(store.getView().panelError).toBe('svn: E170013: Unable to connect to a repository');
  });

  it('after the run the count of local changes under assets is read again', async () => {
    fake.status.set(`${WC}/assets`, [
      { path: `${WC}/assets/icon-128x128.png`, status: 'modified', revision: '3' },
      { path: `${WC}/assets/banner-772x250.png`, status: 'unversioned', revision: null },
    ]);
    const store = await readyPanel();
    expect(store.getView().assetChangeCount).toBe(2);
    await store.publish();
    await settle();
    expect(store.getView().publishLog).toContain('Commit de assets hecho.');
    expect(store.getView().assetChangeCount).toBe(0);
  });

  it("a colleague's change on the server's trunk: the plan beside the banner says so until the next inspection", async () => {
    const store = await readyPanel();
    fake.serverTrunk.set('debug-backdoor.php', 'added');
    await store.publish();
    const v = store.getView();
    expect(v.panelError).toBe(
      'trunk ha cambiado en el servidor desde tu última actualización: debug-backdoor.php. Actualiza y revisa antes de publicar.',
    );
    expect(v.serverChanges).toEqual(['debug-backdoor.php']);
    expect(trunkFact(v.plan, v.serverChanges)).toBe(
      'el servidor tiene cambios que tu copia no: debug-backdoor.php · actualiza y revisa antes de publicar',
    );
    store.review();
    await settle();
    expect(store.getView().serverChanges).toBeNull();
  });
});
