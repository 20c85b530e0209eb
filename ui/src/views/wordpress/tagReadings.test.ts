import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake, freshPanelBackEnd, inputs, panel, publisher, readyPanel, settle, URL_ROOT, wait, WC } from './panelHarness';
import { createPanelStore } from './panelStore';

beforeEach(freshPanelBackEnd);
afterEach(() => vi.useRealTimers());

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
  it('svn kept the user name without the password (no "Password cache"): said so, an entry with one wins', async () => {
    const host = '<https://plugins.svn.wordpress.org:443> WP';
    fake.authEntries = [{ kind: 'svn.simple', realm: host, cache: '', username: 'ana' }];
    const store = panel();
    await settle();
    expect(store.getView()).toMatchObject({ storedUser: 'ana', storedPasswordKept: false });
    fake.authEntries = [
      { kind: 'svn.simple', realm: host, cache: '', username: 'ana' },
      { kind: 'svn.simple', realm: host, cache: 'simple', username: 'bea' },
    ];
    store.setInputs(inputs({ credsVersion: 1 }));
    await settle();
    expect(store.getView()).toMatchObject({ storedUser: 'bea', storedPasswordKept: true });
  });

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
