import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWp, inspectionOf } from './fakeWpBridge';
import { createPanelStore, type PanelInputs, type PanelStore } from './panelStore';
import { createPublisher, type Publisher } from './publish';

const WC = '/home/ana/wp/mi-plugin';
const SRC = '/home/ana/src/mi-plugin';
const URL_ROOT = 'https://plugins.svn.wordpress.org/mi-plugin';

let fake: FakeWp;
let publisher: Publisher;
let busy: boolean[];
let keychain: number;
let chosen: string[];

const inputs = (patch: Partial<PanelInputs> = {}): PanelInputs => ({
  wc: WC,
  wcUrl: `${URL_ROOT}/`,
  hasCreds: false,
  credsVersion: 0,
  source: SRC,
  onBusy: (flag) => busy.push(flag),
  onCredentials: () => void keychain++,
  onSourceChange: (folder) => void chosen.push(folder),
  ...patch,
});

const settle = async () => {
  for (let i = 0; i < 40; i++) await Promise.resolve();
};
const wait = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
};

function panel(patch: Partial<PanelInputs> = {}): PanelStore {
  const store = createPanelStore({ bridge: fake.bridge(), publisher }, inputs(patch));
  store.start();
  return store;
}

// A panel whose inspections (the empty-tag one and the default-tag one) have finished.
async function readyPanel(patch: Partial<PanelInputs> = {}): Promise<PanelStore> {
  const store = panel(patch);
  await settle();
  await wait(250);
  await wait(250);
  return store;
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeWp(WC);
  publisher = createPublisher(fake.bridge());
  busy = [];
  keychain = 0;
  chosen = [];
});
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

describe('local tag folder', () => {
  it.each<[string, string | null | undefined, string | null]>([
    ['not in the working copy (reduced checkout)', undefined, null],
    ['in the working copy and unchanged', null, 'committed'],
    ['scheduled for addition', 'added', 'added'],
    ['unversioned', 'unversioned', 'unversioned'],
  ])('%s → %s', async (_l, entry, expected) => {
    if (entry !== undefined) fake.localTags.set(`${WC}/tags/1.0.0`, entry);
    const store = await readyPanel();
    expect(store.getView().localTagStatus).toBe(expected);
  });

  it('an entry is matched whatever the separators, trailing slash or case; a failed status gives none', async () => {
    const bridge = fake.bridge();
    const store = createPanelStore(
      {
        bridge: {
          ...bridge,
          svn_status: (path) =>
            path.includes('/tags/')
              ? Promise.resolve([{ path: path.replace(/\//g, '\\').toUpperCase() + '\\', status: 'added', revision: null }])
              : bridge.svn_status(path),
        },
        publisher,
      },
      inputs(),
    );
    store.start();
    store.setTagText('1.0.0');
    await settle();
    expect(store.getView().localTagStatus).toBe('added');
    fake.failures.set('svn_status', 'svn: E155007: not a working copy');
    const other = panel();
    other.setTagText('1.0.0');
    await settle();
    expect(other.getView().localTagStatus).toBeNull();
  });
  it('a new tag drops the former tag\'s status at once: a press before the answer retires nothing', async () => {
    fake.localTags.set(`${WC}/tags/1.0.0`, 'added');
    const bridge = fake.bridge();
    // The query for the new tag never answers.
    const store = createPanelStore(
      {
        bridge: { ...bridge, svn_status: (path) => (path.endsWith('/tags/2.0.0') ? new Promise(() => {}) : bridge.svn_status(path)) },
        publisher,
      },
      inputs(),
    );
    store.start();
    await settle();
    await wait(250);
    await wait(250);
    expect(store.getView().localTagStatus).toBe('added');
    store.setTagText('2.0.0');
    expect(store.getView().localTagStatus).toBeNull();
    await wait(250);
    expect(store.getView().canPublish).toBe(true);
    await store.publish();
    expect(fake.callsOf('svn_copy')[0].args[1]).toBe(`${URL_ROOT}/tags/2.0.0`);
    expect(fake.callsOf('svn_revert')).toHaveLength(0);
    expect(fake.callsOf('wp_drop_local_tag')).toHaveLength(0);
  });
});

describe('stored user', () => {
  it('found by the realm host, "sin usuario" without a name, read again when the keychain closes', async () => {
    fake.authEntries = [
      { kind: 'svn.simple', realm: '<https://svn.example.org:443> Otro', cache: 'keyring', username: 'luis' },
      { kind: 'svn.simple', realm: '<https://plugins.svn.wordpress.org:443> WP', cache: 'keyring', username: '' },
    ];
    const store = panel({ wcUrl: 'HTTPS://Plugins.SVN.wordpress.org/mi-plugin' });
    await settle();
    expect(store.getView().storedUser).toBe('sin usuario');
    fake.authEntries = [];
    store.setInputs(inputs({ wcUrl: 'HTTPS://Plugins.SVN.wordpress.org/mi-plugin', credsVersion: 1 }));
    await settle();
    expect(store.getView().storedUser).toBeNull();
    expect(fake.callsOf('svn_auth_list')).toHaveLength(2);
    expect(fake.callsOf('svn_list').map((c) => c.args[0])).toEqual(['HTTPS://Plugins.SVN.wordpress.org/mi-plugin/tags']);
  });
});

describe('source folder', () => {
  it('a chosen folder goes to onSourceChange; a new source inspects after the pause; a cancel changes nothing', async () => {
    const store = await readyPanel();
    fake.files.set('picked', '/home/ana/src/otro');
    await store.chooseSource();
    expect(chosen).toEqual(['/home/ana/src/otro']);
    fake.calls.length = 0;
    store.setInputs(inputs({ source: '/home/ana/src/otro' }));
    expect(store.getView().canPublish).toBe(false);
    await wait(250);
    expect(fake.callsOf('wp_inspect')[0].args).toEqual(['/home/ana/src/otro', `${WC}/assets`, '1.0.0']);
    expect(store.getView().canPublish).toBe(true);
    fake.files.delete('picked');
    await store.chooseSource();
    expect(chosen).toHaveLength(1);
  });
});

describe('trunk changes view', () => {
  it('reads both sides, skips the missing side, and the last click wins', async () => {
    const store = await readyPanel();
    fake.files.set(`${WC}/trunk/readme.txt`, 'viejo');
    fake.files.set(`${SRC}/readme.txt`, 'nuevo');
    fake.files.set(`${SRC}/mi-plugin.php`, '<?php');
    fake.files.set(`${WC}/trunk/old.php`, 'old');
    fake.calls.length = 0;
    await store.selectPlanRow('mi-plugin.php', 'added');
    expect(fake.callsOf('read_file').map((c) => c.args[0])).toEqual([`${SRC}/mi-plugin.php`]);
    expect([store.getView().trunkText, store.getView().sourceText]).toEqual(['', '<?php']);
    await store.selectPlanRow('old.php', 'deleted');
    expect([store.getView().trunkText, store.getView().sourceText]).toEqual(['old', '']);

    fake.holdNames.add('read_file');
    const first = store.selectPlanRow('readme.txt', 'modified');
    await settle();
    fake.holdNames.clear();
    const second = store.selectPlanRow('images/logo@2x.png', 'added');
    await second;
    expect(store.getView().selectedPath).toBe('images/logo@2x.png');
    fake.release('read_file');
    await first;
    expect(store.getView().selectedPath).toBe('images/logo@2x.png');
    expect([store.getView().trunkText, store.getView().sourceText, store.getView().diffLoading]).toEqual(['', '', false]);
  });
});

describe('trunk changes view: files that are no UTF-8 text', () => {
  it('a Latin-1 PHP file is shown decoded with the note; a binary one gives the notice', async () => {
    const store = await readyPanel();
    fake.shownFiles.set(`${WC}/trunk/readme.txt`, { kind: 'text', text: 'año niño\n', encoding: 'windows-1252' });
    fake.shownFiles.set(`${SRC}/readme.txt`, { kind: 'text', text: 'año niño corazón\n', encoding: 'windows-1252' });
    await store.selectPlanRow('readme.txt', 'modified');
    expect(store.getView()).toMatchObject({
      trunkText: 'año niño\n',
      sourceText: 'año niño corazón\n',
      diffNotice: null,
      diffNote: 'Codificación: Windows-1252 (el archivo no es UTF-8).',
    });
    fake.shownFiles.set(`${SRC}/images/logo@2x.png`, { kind: 'binary', text: '', encoding: null });
    await store.selectPlanRow('images/logo@2x.png', 'added');
    expect(store.getView()).toMatchObject({
      trunkText: '',
      sourceText: '',
      diffNotice: 'Sin contenido de texto (¿archivo binario?).',
      diffNote: null,
    });
  });
});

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
});
