import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it } from 'vitest';
import * as commands from './commands';
import { Channel } from './channel';
import { installFakeIpc, settle, type FakeIpc } from './fakeIpc';
import {
  appVersion,
  dialogOpen,
  dialogSave,
  openUrl,
  pickFile,
  pickFolder,
  pickSaveFile,
  processRestart,
  updaterCheck,
  updaterDownloadAndInstall,
  type DownloadEvent,
} from './plugins';
import { realmHost, realmServer, urlServer } from './realm';

let fake: FakeIpc;
beforeEach(() => {
  fake = installFakeIpc();
});

const plan = { added: ['a.php'], modified: [], deleted: ['old.txt'] };

// [wrapper call, command name, exact argument object sent]
const wrapperCases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ['check', () => commands.svn_check(), 'svn_check', {}],
  ['install', () => commands.svn_install(), 'svn_install', {}],
  ['status', () => commands.svn_status('/wc'), 'svn_status', { path: '/wc' }],
  ['status against the server', () => commands.svn_status('/wc', true), 'svn_status', { path: '/wc', remote: true }],
  ['info', () => commands.svn_info('/wc'), 'svn_info', { path: '/wc' }],
  ['log default limit', () => commands.svn_log('/wc'), 'svn_log', { path: '/wc', limit: 50 }],
  ['log limit', () => commands.svn_log('/wc', 7), 'svn_log', { path: '/wc', limit: 7 }],
  ['update', () => commands.svn_update('/wc'), 'svn_update', { path: '/wc' }],
  ['commit', () => commands.svn_commit(['a', 'b'], 'msg'), 'svn_commit', { paths: ['a', 'b'], message: 'msg' }],
  ['commit exact', () => commands.svn_commit(['.'], 'msg', 'empty'), 'svn_commit', { paths: ['.'], message: 'msg', depth: 'empty' }],
  ['revert default', () => commands.svn_revert(['a']), 'svn_revert', { paths: ['a'], recursive: false }],
  ['revert recursive', () => commands.svn_revert(['a'], true), 'svn_revert', { paths: ['a'], recursive: true }],
  ['add', () => commands.svn_add(['a']), 'svn_add', { paths: ['a'] }],
  ['checkout bare', () => commands.svn_checkout('u', '/d'), 'svn_checkout', { url: 'u', dir: '/d' }],
  [
    'checkout depth only',
    () => commands.svn_checkout('u', '/d', undefined, undefined, 'immediates'),
    'svn_checkout',
    { url: 'u', dir: '/d', depth: 'immediates' },
  ],
  [
    'checkout all',
    () => commands.svn_checkout('u', '/d', 'ana', '', 'files'),
    'svn_checkout',
    { url: 'u', dir: '/d', username: 'ana', password: '', depth: 'files' },
  ],
  ['set depth', () => commands.svn_set_depth('/d/trunk', 'infinity'), 'svn_set_depth', { path: '/d/trunk', depth: 'infinity' }],
  ['delete', () => commands.svn_delete(['x']), 'svn_delete', { paths: ['x'] }],
  ['login', () => commands.svn_login('u', 'ana', ' p '), 'svn_login', { url: 'u', username: 'ana', password: ' p ' }],
  ['auth list', () => commands.svn_auth_list(), 'svn_auth_list', {}],
  ['auth show', () => commands.svn_auth_show('<r>'), 'svn_auth_show', { realm: '<r>' }],
  ['auth remove', () => commands.svn_auth_remove('<r>'), 'svn_auth_remove', { realm: '<r>' }],
  ['set credentials', () => commands.svn_set_credentials(' ana ', '', 'svn://h:3690'), 'svn_set_credentials', { username: ' ana ', password: '', server: 'svn://h:3690' }],
  ['resolve', () => commands.svn_resolve(['c'], 'theirs-full'), 'svn_resolve', { paths: ['c'], accept: 'theirs-full' }],
  ['cleanup', () => commands.svn_cleanup('/wc'), 'svn_cleanup', { path: '/wc' }],
  ['list', () => commands.svn_list('file:///r'), 'svn_list', { target: 'file:///r' }],
  ['cat no rev', () => commands.svn_cat('f'), 'svn_cat', { target: 'f' }],
  ['cat rev', () => commands.svn_cat('f', '3'), 'svn_cat', { target: 'f', rev: '3' }],
  ['blame', () => commands.svn_blame('f'), 'svn_blame', { target: 'f' }],
  ['diff change', () => commands.svn_diff_change('t', '4'), 'svn_diff_change', { target: 't', rev: '4' }],
  ['copy', () => commands.svn_copy('s', 'd', 'm'), 'svn_copy', { src: 's', dst: 'd', message: 'm' }],
  ['copy from a revision', () => commands.svn_copy('s', 'd', 'm', '7'), 'svn_copy', { src: 's', dst: 'd', message: 'm', rev: '7' }],
  ['switch', () => commands.svn_switch('u', '/wc'), 'svn_switch', { url: 'u', path: '/wc' }],
  ['merge', () => commands.svn_merge('s', '/wc', '', true), 'svn_merge', { source: 's', path: '/wc', revisions: '', preview: true }],
  ['proplist', () => commands.svn_proplist('p'), 'svn_proplist', { path: 'p' }],
  ['propset', () => commands.svn_propset('p', 'n', ''), 'svn_propset', { path: 'p', name: 'n', value: '' }],
  ['propdel', () => commands.svn_propdel('p', 'n'), 'svn_propdel', { path: 'p', name: 'n' }],
  ['lock no comment', () => commands.svn_lock(['a']), 'svn_lock', { paths: ['a'] }],
  ['lock comment', () => commands.svn_lock(['a'], 'why'), 'svn_lock', { paths: ['a'], comment: 'why' }],
  ['unlock', () => commands.svn_unlock(['a']), 'svn_unlock', { paths: ['a'] }],
  ['create patch', () => commands.svn_create_patch('/wc', '/p'), 'svn_create_patch', { target: '/wc', outFile: '/p' }],
  ['apply patch', () => commands.svn_apply_patch('/p', '/wc'), 'svn_apply_patch', { patchFile: '/p', wc: '/wc' }],
  ['export', () => commands.svn_export('s', 'd'), 'svn_export', { src: 's', dst: 'd' }],
  ['diff revs', () => commands.svn_diff_revs('t', '1', '2'), 'svn_diff_revs', { target: 't', from: '1', to: '2' }],
  ['read file', () => commands.read_file('f'), 'read_file', { path: 'f' }],
  ['read file for a diff', () => commands.read_file('f', true), 'read_file', { path: 'f', detect: true }],
  ['cat for a diff', () => commands.svn_cat('f', undefined, true), 'svn_cat', { target: 'f', detect: true }],
  ['open in tool', () => commands.open_in_tool('code', 'f'), 'open_in_tool', { cmd: 'code', path: 'f' }],
  ['wp inspect', () => commands.wp_inspect('s', 'a', '1.0'), 'wp_inspect', { sourceDir: 's', assetsDir: 'a', tag: '1.0' }],
  ['wp sync plan', () => commands.wp_sync_plan('s', 't'), 'wp_sync_plan', { sourceDir: 's', trunkDir: 't' }],
  ['wp sync apply', () => commands.wp_sync_apply('s', 't', plan), 'wp_sync_apply', { sourceDir: 's', trunkDir: 't', plan }],
  ['wp drop tag', () => commands.wp_drop_local_tag('/wc', '1.0'), 'wp_drop_local_tag', { wcDir: '/wc', tag: '1.0' }],
];

describe('command wrappers', () => {
  it.each(wrapperCases)('%s sends exactly its keys', (_label, call, name, args) => {
    void call();
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0].name).toBe(name);
    expect(fake.calls[0].args).toStrictEqual(args);
  });

  it('covers every command of the shared table', () => {
    const tablePath = new URL('../../../tests/contract/commands.json', import.meta.url);
    const table = JSON.parse(readFileSync(tablePath, 'utf8')) as { commands: Record<string, unknown> };
    const names = new Set(wrapperCases.map((c) => c[2]));
    expect([...names].sort()).toEqual(Object.keys(table.commands).sort());
    expect(Object.keys(commands).sort()).toEqual([...names].sort());
  });

  it('passes answers and failure texts through unchanged', async () => {
    const answer = commands.svn_status('/wc');
    fake.next('svn_status').resolve([{ path: 'a', status: 'modified', revision: null }]);
    await expect(answer).resolves.toEqual([{ path: 'a', status: 'modified', revision: null }]);

    const failure = commands.svn_set_depth('/wc', 'infinity');
    fake.next('svn_set_depth').reject('Profundidad no soportada: infinito');
    await expect(failure).rejects.toBe('Profundidad no soportada: infinito');
  });

  it('counts the calls still waiting for their answer', async () => {
    const inFlight = () => (globalThis as { __VELMO_CALLS_IN_FLIGHT__?: number }).__VELMO_CALLS_IN_FLIGHT__;
    const before = inFlight();
    const status = commands.svn_status('/wc');
    const update = commands.svn_update('/wc');
    expect(inFlight()).toBe(before! + 2);
    fake.next('svn_update').reject('no');
    await expect(update).rejects.toBe('no');
    expect(inFlight()).toBe(before! + 1);
    fake.next('svn_status').resolve([]);
    await status;
    expect(inFlight()).toBe(before);
  });
});

describe('shell plugin commands', () => {
  it.each([
    ['app version', () => appVersion(), 'plugin:app|version', {}],
    [
      'open url, never with a chosen program',
      () => openUrl('https://wordpress.org/'),
      'plugin:opener|open_url',
      { url: 'https://wordpress.org/' },
    ],
    ['update check', () => updaterCheck(), 'plugin:updater|check', {}],
    ['restart', () => processRestart(), 'plugin:process|restart', {}],
    ['open dialog', () => dialogOpen(true), 'plugin:dialog|open', { options: { directory: true, multiple: false } }],
    ['save dialog', () => dialogSave('cambios.patch'), 'plugin:dialog|save', { options: { defaultPath: 'cambios.patch' } }],
  ] as const)('%s sends exactly its keys', (_l, call, name, args) => {
    void call();
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0].name).toBe(name);
    expect(fake.calls[0].args).toStrictEqual(args);
  });
});

describe('pickers', () => {
  it.each([
    ['folder', () => pickFolder(), 'plugin:dialog|open', { options: { directory: true, multiple: false } }],
    ['file', () => pickFile(), 'plugin:dialog|open', { options: { directory: false, multiple: false } }],
    ['save', () => pickSaveFile('cambios.patch'), 'plugin:dialog|save', { options: { defaultPath: 'cambios.patch' } }],
  ] as const)('%s: path on a choice, null on cancel or odd answers', async (_l, pick, name, args) => {
    const chosen = pick();
    expect(fake.calls[0]).toMatchObject({ name, args });
    fake.calls[0].resolve('/home/ana/x');
    await expect(chosen).resolves.toBe('/home/ana/x');
    for (const answer of [null, ['/a'], 3]) {
      const p = pick();
      fake.calls[fake.calls.length - 1].resolve(answer);
      await expect(p).resolves.toBeNull();
    }
  });
});

describe('progress channel', () => {
  const data = (index: number) => ({ index, message: { n: index } });
  const end = (index: number) => ({ index, end: true });

  it.each([
    ['in order', [data(0), data(1), data(2), end(3)], 3],
    ['1, 0, 2, end 3', [data(1), data(0), data(2), end(3)], 3],
    ['end marker before the last message', [data(0), data(2), end(3), data(1)], 3],
    ['end marker first', [end(3), data(2), data(1), data(0)], 3],
    ['no messages', [end(0)], 0],
  ])('%s: handed over in index order, released after the last', (_l, packets, count) => {
    const seen: unknown[] = [];
    const channel = new Channel((m) => seen.push(m));
    packets.forEach((p, i) => {
      // Still registered until the very last packet.
      expect(fake.callbacks.has(channel.id)).toBe(true);
      fake.emit(channel.id, p);
      if (i < packets.length - 1) expect(fake.callbacks.has(channel.id)).toBe(true);
    });
    expect(seen).toEqual(Array.from({ length: count }, (_, n) => ({ n })));
    expect(fake.callbacks.has(channel.id)).toBe(false);
  });

  it('waits for every message before an early end marker', () => {
    const seen: unknown[] = [];
    const channel = new Channel((m) => seen.push(m));
    fake.emit(channel.id, data(0));
    fake.emit(channel.id, end(2));
    expect(fake.callbacks.has(channel.id)).toBe(true);
    fake.emit(channel.id, data(1));
    expect(seen).toEqual([{ n: 0 }, { n: 1 }]);
    expect(fake.callbacks.has(channel.id)).toBe(false);
  });

  it('ignores messages without a handler and goes on the wire as its channel text', async () => {
    const channel = new Channel<DownloadEvent>();
    fake.emit(channel.id, data(0));
    void updaterDownloadAndInstall(channel, 4);
    expect(fake.calls[0]).toMatchObject({
      name: 'plugin:updater|download_and_install',
      args: { onEvent: `__CHANNEL__:${channel.id}`, rid: 4 },
    });
    expect(JSON.stringify({ c: channel })).toBe(`{"c":"__CHANNEL__:${channel.id}"}`);
    await settle();
  });
});

describe('realmHost', () => {
  it.each([
    ['<https://svn.example.org:443> Example Realm', 'svn.example.org'],
    ['<svn://127.0.0.1:3690> 1f2e-uuid', '127.0.0.1'],
    ['<https://plugins.svn.wordpress.org> Use your WordPress.org login', 'plugins.svn.wordpress.org'],
    ['<svn+ssh://host/path> x', 'host'],
    ['<HTTPS://Host.Example> y', 'Host.Example'],
    ['plain realm text', 'plain realm text'],
    ['<file:///repo> x', '<file:///repo> x'],
    ['<ht1p://host> x', '<ht1p://host> x'],
    ['', ''],
  ])('%s → %s', (realm, host) => {
    expect(realmHost(realm)).toBe(host);
  });
});

describe('the server of a URL and of a realm', () => {
  it.each([
    ['https://plugins.svn.wordpress.org/tu-plugin', 'https://plugins.svn.wordpress.org:443'],
    ['  HTTPS://Plugins.SVN.wordpress.org:443/x/ ', 'https://plugins.svn.wordpress.org:443'],
    ['http://plugins.svn.wordpress.org', 'http://plugins.svn.wordpress.org:80'],
    ['http://127.0.0.1:8080/repo', 'http://127.0.0.1:8080'],
    ['svn://127.0.0.1/repo', 'svn://127.0.0.1:3690'],
    ['svn://ana@127.0.0.1:39123/repo?x', 'svn://127.0.0.1:39123'],
    // The last '@' ends the user part, as svn reads it.
    ['svn://ana@evil.example@127.0.0.1/r', 'svn://127.0.0.1:3690'],
    ['svn://[::1]:3690/r', 'svn://[::1]:3690'],
    ['svn+ssh://host/r', 'svn+ssh://host'],
    ['file:///srv/repo', null],
    ['file://localhost/srv/repo', null],
    ['/home/ana/wc', null],
    ['', null],
    [null, null],
  ])('URL %j → %j', (url, server) => expect(urlServer(url)).toBe(server));

  it.each([
    ['<svn://127.0.0.1:39123> Velmo e2e', 'svn://127.0.0.1:39123'],
    ['<https://plugins.svn.wordpress.org:443> Use your WordPress.org login', 'https://plugins.svn.wordpress.org:443'],
    ['<http://plugins.svn.wordpress.org:80> Subversion', 'http://plugins.svn.wordpress.org:80'],
    ['plain realm text', null],
    ['<file:///repo> x', null],
  ])('realm %j → %j', (realm, server) => expect(realmServer(realm)).toBe(server));
});
