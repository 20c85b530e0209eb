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
let finished: number;

const sink: PublishSink = {
  started: () => void (banner = null),
  serverTagsSeen: (_run, names) => void events.push(`tags ${names.join(',')}`),
  localTagRemoved: () => void events.push('local tag removed'),
  planReplaced: (_run, plan) => void events.push(`plan ${plan.added.length + plan.modified.length + plan.deleted.length}`),
  failed: (_run, text) => void (banner = text),
  serverChanged: (_run, paths) => void events.push(`server ${paths.join(',')}`),
  finished: () => void finished++,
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
  finished = 0;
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
      'svn_status_remote',
      'wp_sync_plan',
      'wp_sync_apply',
      'svn_status',
      'svn_add',
      'svn_delete',
      'svn_status',
      'svn_commit',
      'svn_status_remote',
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
    // Copied from the revision trunk was compared against right after its commit.
    expect(fake.callsOf('svn_copy')[0].args).toEqual([`${ROOT}/trunk`, TAG_URL, 'Tagging 1.0.0', '11']);
    expect(fake.callsOf('svn_list').map((c) => c.args)).toEqual([[`${ROOT}/tags`], [`${ROOT}/tags`]]);
    expect(fake.serverTags).toEqual(['0.9.0', '1.0.0']);
    expect(events).toEqual(['tags 0.9.0,1.0.0', 'plan 0']);
    expect(busy).toEqual([true, false]);
    expect(banner).toBeNull();
    expect(finished).toBe(1);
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

describe('trunk against the server', () => {
  const TRUNK = `${WC}/trunk`;
  const text = (t: string) => ({ kind: 'text' as const, text: t, encoding: 'utf-8' });
  const CHANGED_NAMES = ['wp_sync_apply', 'svn_add', 'svn_delete', 'svn_commit', 'svn_revert', 'svn_update', 'svn_cleanup', 'svn_copy'];

  it.each([
    ["a colleague's added file", 'debug-backdoor.php', 'added'],
    ["a colleague's edit", 'readme.txt', 'modified'],
    ["a colleague's removal", 'old.php', 'deleted'],
  ])('%s stops the release before anything changes, and is named', async (_l, path, remote) => {
    const publisher = setUp();
    fake.serverTrunk.set(path, remote);
    await publisher.publish(run());
    expect(fake.names()).toEqual(['svn_status_remote']);
    expect(banner).toBe(
      `trunk ha cambiado en el servidor desde tu última actualización: ${path}. Actualiza y revisa antes de publicar.`,
    );
    expect(events).toEqual([`server ${path}`]);
    expect(fake.serverTags).toEqual(['0.9.0']);
    expect(finished).toBe(1);
  });

  it("a colleague's commit between the trunk commit and the copy stops the release before the copy", async () => {
    const publisher = setUp();
    fake.holdNames.add('svn_commit');
    const running = publisher.publish(run());
    await new Promise((r) => setTimeout(r, 0));
    fake.serverTrunk.set('debug-backdoor.php', 'added');
    fake.release('svn_commit');
    await running;
    expect(fake.names().filter((n) => n === 'svn_copy')).toEqual([]);
    expect(banner).toContain('trunk ha cambiado en el servidor desde tu última actualización: debug-backdoor.php.');
    expect(fake.serverTags).toEqual(['0.9.0']);
  });

  // The app ended while the trunk commit ran: the server kept it, the working copy still holds it
  // scheduled at the old revision.
  function cutCommit(serverReadme = 'readme v2') {
    fake.pendingPlan = { added: [], modified: [], deleted: [] };
    fake.status.set(TRUNK, [
      { path: `${TRUNK}/includes/new.php`, status: 'added', revision: '-1' },
      { path: `${TRUNK}/readme.txt`, status: 'modified', revision: '10' },
      { path: `${TRUNK}/old.php`, status: 'deleted', revision: '10' },
    ]);
    // svn also marks the folder that gained a file as changed on the server.
    for (const [path, remote] of [['includes/new.php', 'added'], ['includes', 'modified'], ['readme.txt', 'modified'], ['old.php', 'deleted']]) {
      fake.serverTrunk.set(path, remote);
    }
    fake.head = 11;
    fake.files.set(`${TRUNK}/includes/new.php`, '<?php // new');
    fake.files.set(`${TRUNK}/readme.txt`, 'readme v2');
    fake.serverFiles.set(`${ROOT}/trunk/includes/new.php`, text('<?php // new'));
    fake.serverFiles.set(`${ROOT}/trunk/readme.txt`, text(serverReadme));
  }

  it('a trunk commit cut off after the server kept it is recognised, trunk brought up to date, and the release goes on', async () => {
    const publisher = setUp();
    cutCommit();
    await publisher.publish(run());
    expect(banner).toBeNull();
    expect(publisher.getState().log).toEqual([
      'El servidor ya tiene el commit de trunk (r11) que se cortó antes de que la copia de trabajo lo supiera; se pone trunk al día.',
      'trunk al día en r11: ya tenía lo que ibas a publicar.',
      `svn copy → ${TAG_URL}: Committed revision 12.`,
      'Tag tags/1.0.0 creado y comprobado en el repositorio.',
      'assets sin cambios locales que commitear.',
      'Publicado. WordPress.org tarda unos minutos en reflejarlo.',
    ]);
    expect(fake.names().slice(0, 9)).toEqual([
      'svn_status_remote',
      'read_file',
      'cat_shown',
      'read_file',
      'cat_shown',
      'svn_cleanup',
      'svn_revert',
      'wp_sync_apply',
      'svn_update',
    ]);
    expect(fake.callsOf('cat_shown').map((c) => c.args)).toEqual([
      [`${ROOT}/trunk/includes/new.php`, '11'],
      [`${ROOT}/trunk/readme.txt`, '11'],
    ]);
    expect(fake.callsOf('svn_revert')[0].args).toEqual([[TRUNK], true]);
    // Only the file the cut commit added, left unversioned by the revert, is removed.
    expect(fake.callsOf('wp_sync_apply')[0].args[2]).toEqual({ added: [], modified: [], deleted: ['includes/new.php'] });
    expect(fake.callsOf('svn_commit')).toEqual([]);
    expect(fake.callsOf('svn_copy')[0].args).toEqual([`${ROOT}/trunk`, TAG_URL, 'Tagging 1.0.0', '11']);
    expect(fake.serverTags).toEqual(['0.9.0', '1.0.0']);
  });

  it('the same paths with another text on the server are a colleague’s: the release stops and nothing changes', async () => {
    const publisher = setUp();
    cutCommit('readme by a colleague');
    await publisher.publish(run());
    expect(banner).toBe(
      'trunk ha cambiado en el servidor desde tu última actualización: includes/new.php, readme.txt, old.php. Actualiza y revisa antes de publicar.',
    );
    expect(publisher.getState().log).toEqual([expect.stringMatching(/^trunk tiene cambios sin commitear que no son los que hay en el servidor/)]);
    expect(fake.names().filter((n) => CHANGED_NAMES.includes(n))).toEqual([]);
  });

  it('scheduled changes that are not the server’s: the log says what to do, and nothing changes', async () => {
    const publisher = setUp();
    cutCommit();
    fake.serverTrunk.delete('old.php');
    fake.serverTrunk.set('colleague.php', 'added');
    await publisher.publish(run());
    expect(publisher.getState().log).toEqual([
      'trunk tiene cambios sin commitear que no son los que hay en el servidor, así que no se puede saber si vienen de una publicación cortada. Revierte trunk, haz Update, revisa los cambios del servidor y vuelve a darle a Publicar: el origen se vuelve a copiar entero.',
    ]);
    expect(banner).toContain('trunk ha cambiado en el servidor desde tu última actualización: ');
    expect(fake.names().filter((n) => CHANGED_NAMES.includes(n))).toEqual([]);
  });

  it('a brought-up-to-date trunk that still differs from the source stops before the copy and says what to do', async () => {
    const publisher = setUp();
    cutCommit();
    const bridge = fake.bridge();
    let plans = 0;
    const publisher2 = createPublisher({
      ...bridge,
      wp_sync_plan: (s, t) =>
        ++plans === 1 ? Promise.resolve({ added: [], modified: ['assets.bin'], deleted: [] }) : bridge.wp_sync_plan(s, t),
    });
    publisher2.attach(sink);
    await publisher2.publish(run());
    expect(banner).toBe(
      'trunk en el servidor no es lo que hay en el origen: assets.bin. trunk ya está al día con el servidor: revisa esas diferencias en «Cambios» y vuelve a darle a Publicar.',
    );
    expect(fake.callsOf('svn_copy')).toEqual([]);
    expect(events).toEqual(['plan 1']);
    expect(publisher.getState().log).toEqual([]);
  });
});
