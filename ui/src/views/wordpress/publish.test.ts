import { beforeEach, describe, expect, it } from 'vitest';
import { AUTH_TEXT, FakeWp } from './fakeWpBridge';
import { AUTH_BANNER, AUTH_LOG_LINE, createPublisher, type PublishRun, type PublishSink } from './publish';

const WC = '/home/ana/wp/mi-plugin';
const ROOT = 'https://plugins.svn.wordpress.org/mi-plugin';
const TAG_URL = `${ROOT}/tags/1.0.0`;

let fake: FakeWp;
let busy: boolean[];
let keychainOpened: number;
let events: string[];
let banner: string | null;

const sink: PublishSink = {
  started: () => void (banner = null),
  serverTagsSeen: (_run, names) => void events.push(`tags ${names.join(',')}`),
  localTagRemoved: () => void events.push('local tag removed'),
  planReplaced: (_run, plan) => void events.push(`plan ${plan.added.length + plan.modified.length + plan.deleted.length}`),
  failed: (_run, text) => void (banner = text),
};

const run = (patch: Partial<PublishRun> = {}): PublishRun => ({
  pluginRoot: ROOT,
  source: '/home/ana/src/mi-plugin',
  wc: WC,
  tag: '1.0.0',
  localTagStatus: null,
  onBusy: (flag) => busy.push(flag),
  onCredentials: () => void keychainOpened++,
  ...patch,
});

function setUp() {
  fake = new FakeWp(WC);
  busy = [];
  keychainOpened = 0;
  events = [];
  banner = null;
  const publisher = createPublisher(fake.bridge());
  publisher.attach(sink);
  return publisher;
}

beforeEach(() => void setUp());

const FIRST_RUN_LOG = [
  'Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.',
  'Commit de trunk hecho.',
  `svn copy → ${TAG_URL}: Committed revision 12.`,
  'Tag tags/1.0.0 creado y comprobado en el repositorio.',
  'assets sin cambios locales que commitear.',
  'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
];

describe('publish sequence', () => {
  it('a first publish runs every step in order and logs each one', async () => {
    const publisher = setUp();
    expect(await publisher.publish(run())).toBe(true);
    expect(publisher.getState()).toEqual({ publishing: false, log: FIRST_RUN_LOG });
    expect(fake.names()).toEqual([
      'wp_sync_plan',
      'wp_sync_apply',
      'svn_status',
      'svn_add',
      'svn_delete',
      'svn_status',
      'svn_commit',
      'svn_list',
      'svn_copy',
      'svn_list',
      'svn_status',
      'svn_status',
      'wp_sync_plan',
    ]);
    expect(fake.callsOf('svn_add')[0].args).toEqual([[`${WC}/trunk/images/logo@2x.png`, `${WC}/trunk/mi-plugin.php`]]);
    expect(fake.callsOf('svn_delete')[0].args).toEqual([[`${WC}/trunk/old.php`]]);
    expect(fake.callsOf('svn_commit')[0].args).toEqual([[`${WC}/trunk`], 'Release 1.0.0']);
    expect(fake.callsOf('svn_copy')[0].args).toEqual([`${ROOT}/trunk`, TAG_URL, 'Tagging 1.0.0']);
    expect(fake.callsOf('svn_list').map((c) => c.args)).toEqual([[`${ROOT}/tags`], [`${ROOT}/tags`]]);
    expect(fake.serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(events).toEqual(['tags 0.9.0,1.0.0', 'plan 0']);
    expect(busy).toEqual([true, false]);
    expect(banner).toBeNull();
  });

  it('an authentication failure mid-way opens the keychain; the next press finds the done steps and tags once', async () => {
    const publisher = setUp();
    fake.authorized = false;
    await publisher.publish(run());
    expect(publisher.getState().log).toEqual(['Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.', AUTH_LOG_LINE]);
    expect(banner).toBe(AUTH_BANNER);
    expect(keychainOpened).toBe(1);
    expect(fake.names()).not.toContain('svn_copy');
    expect(busy).toEqual([true, false]);

    fake.authorized = true;
    fake.calls.length = 0;
    await publisher.publish(run());
    expect(publisher.getState().log).toEqual([
      'trunk ya está al día, no hay nada que copiar.',
      'Commit de trunk hecho.',
      `svn copy → ${TAG_URL}: Committed revision 12.`,
      'Tag tags/1.0.0 creado y comprobado en el repositorio.',
      'assets sin cambios locales que commitear.',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    expect(banner).toBeNull();
    expect(fake.names()).not.toContain('wp_sync_apply');
    expect(fake.callsOf('svn_add')).toHaveLength(0);
    expect(fake.callsOf('svn_copy')).toHaveLength(1);
    expect(fake.serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(fake.copiedInsideTag).toEqual([]);
  });

  it('an authentication failure at the copy: the next press logs both "nothing to do" lines and copies', async () => {
    const publisher = setUp();
    fake.pendingPlan = { added: [], modified: [], deleted: [] };
    fake.failures.set('svn_copy', 'svn: E170001: Authorization failed');
    await publisher.publish(run());
    expect(publisher.getState().log).toEqual([
      'trunk ya está al día, no hay nada que copiar.',
      'trunk sin cambios que commitear.',
      AUTH_LOG_LINE,
    ]);
    expect(fake.callsOf('svn_commit')).toHaveLength(0);
    fake.failures.delete('svn_copy');
    await publisher.publish(run());
    expect(publisher.getState().log.slice(0, 3)).toEqual([
      'trunk ya está al día, no hay nada que copiar.',
      'trunk sin cambios que commitear.',
      `svn copy → ${TAG_URL}: Committed revision 12.`,
    ]);
  });

  it('a tag that appeared on the server since the panel looked gets no copy', async () => {
    const publisher = setUp();
    fake.serverTags.push('1.0.0');
    await publisher.publish(run());
    expect(fake.callsOf('svn_copy')).toHaveLength(0);
    expect(fake.copiedInsideTag).toEqual([]);
    expect(banner).toBe('tags/1.0.0 ya existe en el repositorio.');
    expect(events).toEqual(['tags 0.9.0,1.0.0']);
    expect(publisher.getState().log).toEqual(['Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.', 'Commit de trunk hecho.']);
    expect(keychainOpened).toBe(0);
  });

  it.each([
    ['a plain failure stops with its text', 'svn: E175002: Unable to connect to a repository', 0],
    ['an authentication failure goes to the keychain', AUTH_TEXT, 1],
  ])('the listing before the copy fails: %s and nothing is copied', async (_l, text, keychain) => {
    const publisher = setUp();
    fake.failures.set('svn_list', text);
    await publisher.publish(run());
    expect(fake.callsOf('svn_copy')).toHaveLength(0);
    expect(banner).toBe(keychain ? AUTH_BANNER : text);
    expect(keychainOpened).toBe(keychain);
    expect(publisher.getState().log.at(-1)).toBe(keychain ? AUTH_LOG_LINE : 'Commit de trunk hecho.');
  });

  it("a trunk commit refused by the pre-commit hook shows the hook's text, not a credentials failure", async () => {
    const publisher = setUp();
    const refusal =
      'svn: E165001: Commit failed (details follow):\n' +
      'svn: E165001: Commit blocked by pre-commit hook (exit code 1) with output:\n' +
      'Commit forbidden: readme.txt has no "Stable tag" line; see the authentication and credentials guide\n';
    fake.failures.set('svn_commit', refusal);
    await publisher.publish(run());
    expect(banner).toBe(refusal);
    expect(keychainOpened).toBe(0);
    expect(publisher.getState().log).toEqual(['Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.']);
    expect(fake.callsOf('svn_copy')).toHaveLength(0);
  });

  it('a copy that prints nothing logs "sin salida"; a failed verification listing is logged and the run goes on', async () => {
    const publisher = setUp();
    fake.copyOutput = '  \n';
    const bridge = fake.bridge();
    let lists = 0;
    const origList = bridge.svn_list;
    const publisher2 = createPublisher({
      ...bridge,
      svn_list: (target) => (++lists === 2 ? Promise.reject('svn: E175002: timeout') : origList(target)),
    });
    publisher2.attach(sink);
    await publisher2.publish(run());
    expect(publisher2.getState().log).toEqual([
      'Sincronizado trunk: 2 nuevos, 1 modificados, 1 borrados.',
      'Commit de trunk hecho.',
      `svn copy → ${TAG_URL}: sin salida`,
      `No se pudo listar tags/ para comprobarlo. Mira ${TAG_URL} a mano.`,
      'assets sin cambios locales que commitear.',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    expect(events).toEqual(['plan 0']);
    expect(publisher.getState().log).toEqual([]);
  });

  it('a copy that did not make the tag fails the run with the verification text', async () => {
    const bridge = setUp() && fake.bridge();
    const publisher = createPublisher({ ...bridge, svn_copy: () => Promise.resolve('') });
    publisher.attach(sink);
    await publisher.publish(run({ pluginRoot: 'https://plugins.svn.wordpress.org/forbidden-words', tag: '2.0' }));
    const url = 'https://plugins.svn.wordpress.org/forbidden-words/tags/2.0';
    expect(banner).toBe(`Error: svn copy terminó sin error, pero ${url} no aparece al listar tags/. La etiqueta no está creada.`);
    // The plugin's name holds "forbidden": still not an authentication failure.
    expect(keychainOpened).toBe(0);
    expect(publisher.getState().log.at(-1)).toBe(`svn copy → ${url}: sin salida`);
  });

  it.each([
    ['added', ['svn_revert', 'wp_drop_local_tag'], true],
    ['unversioned', ['wp_drop_local_tag'], true],
    ['committed', [], false],
    ['modified', [], false],
  ])('a local tag folder that was %s', async (status, commands, logged) => {
    const publisher = setUp();
    const folder = `${WC}/tags/1.0.0`;
    fake.localTags.set(folder, status);
    await publisher.publish(run({ localTagStatus: status }));
    const between = fake.names().slice(fake.names().lastIndexOf('svn_list') + 1, -3);
    expect(between).toEqual(commands);
    if (status === 'added') expect(fake.callsOf('svn_revert')[0].args).toEqual([[folder], true]);
    if (commands.length) expect(fake.callsOf('wp_drop_local_tag')[0].args).toEqual([WC, '1.0.0']);
    const line = 'Retirada la copia local de tags/1.0.0; la buena está en el servidor.';
    expect(publisher.getState().log.includes(line)).toBe(logged);
    expect(publisher.getState().log).toHaveLength(logged ? 7 : 6);
    expect(events.includes('local tag removed')).toBe(logged);
  });

  it('a local tag that cannot be removed and assets that fail are logged; the run still ends published', async () => {
    const publisher = setUp();
    fake.pendingPlan = { added: [], modified: ['readme.txt'], deleted: [] };
    fake.failures.set('wp_drop_local_tag', 'No se pudo borrar /x: Permission denied');
    fake.status.set(`${WC}/assets`, [{ path: `${WC}/assets/icon-256x256.png`, status: 'unversioned', revision: null }]);
    fake.failures.set('svn_add', 'svn: E155007: authorization denied');
    await publisher.publish(run({ localTagStatus: 'unversioned' }));
    expect(publisher.getState().log.slice(4)).toEqual([
      'La copia local de tags/1.0.0 sigue ahí: No se pudo borrar /x: Permission denied',
      'Assets no commiteados: svn: E155007: authorization denied',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    expect(keychainOpened).toBe(0);
    expect(banner).toBeNull();
  });

  it('assets changes are added and committed with their message', async () => {
    const publisher = setUp();
    fake.pendingPlan = { added: [], modified: [], deleted: [] };
    const assets = `${WC}/assets`;
    fake.status.set(assets, [
      { path: `${assets}/banner-772x250.png`, status: 'modified', revision: '3' },
      { path: `${assets}/icon-256x256.png`, status: 'unversioned', revision: null },
      { path: `${assets}/icon-128x128.png`, status: 'missing', revision: '3' },
    ]);
    await publisher.publish(run());
    expect(publisher.getState().log.slice(-2)).toEqual(['Commit de assets hecho.', 'Publicado. WordPress.org tarda unos minutos en reflejarlo.']);
    expect(fake.names().slice(-6)).toEqual(['svn_status', 'svn_add', 'svn_delete', 'svn_status', 'svn_commit', 'wp_sync_plan']);
    expect(fake.callsOf('svn_commit').at(-1)!.args).toEqual([[assets], 'Update assets for 1.0.0']);
    expect(fake.status.get(assets)).toEqual([]);
  });

  it('a failure of the re-plan ends the run with its text after "Publicado."', async () => {
    const bridge = setUp() && fake.bridge();
    let plans = 0;
    const publisher = createPublisher({
      ...bridge,
      wp_sync_plan: (s, t) => (++plans === 2 ? Promise.reject('No hay trunk en /x') : bridge.wp_sync_plan(s, t)),
    });
    publisher.attach(sink);
    await publisher.publish(run());
    expect(publisher.getState().log.at(-1)).toBe('Publicado. WordPress.org tarda unos minutos en reflejarlo.');
    expect(banner).toBe('No hay trunk en /x');
  });

  it('one run at a time: a second press while one runs is refused', async () => {
    const publisher = setUp();
    fake.holdNames.add('svn_copy');
    const first = publisher.publish(run());
    await new Promise((r) => setTimeout(r, 0));
    expect(publisher.getState().publishing).toBe(true);
    expect(await publisher.publish(run())).toBe(false);
    expect(await publisher.publish(run({ tag: '2.0.0' }))).toBe(false);
    fake.release('svn_copy');
    await first;
    expect(fake.callsOf('svn_copy')).toHaveLength(1);
    expect(fake.callsOf('wp_sync_plan')).toHaveLength(2);
    expect(busy).toEqual([true, false]);
  });

  it.each(['', '1.0/x', '..', '.hidden', 'a\\b', 'c:d', '1.0%2Fx'])('refuses the tag %j without sending anything', async (tag) => {
    const publisher = setUp();
    expect(await publisher.publish(run({ tag }))).toBe(false);
    expect(fake.calls).toEqual([]);
    expect(busy).toEqual([]);
  });

  it('a panel shown while no run goes on starts with an empty log; one shown during a run keeps it', async () => {
    const publisher = setUp();
    await publisher.publish(run());
    expect(publisher.getState().log).toHaveLength(6);
    publisher.detach(sink);
    publisher.attach(sink);
    expect(publisher.getState().log).toEqual([]);
    fake.holdNames.add('svn_copy');
    const running = publisher.publish(run({ tag: '1.1.0' }));
    await new Promise((r) => setTimeout(r, 0));
    publisher.detach(sink);
    publisher.attach(sink);
    expect(publisher.getState().log).toEqual(['trunk ya está al día, no hay nada que copiar.', 'trunk sin cambios que commitear.']);
    fake.release('svn_copy');
    await running;
  });
});
