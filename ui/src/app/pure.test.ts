import { describe, expect, it } from 'vitest';
import { isAuthFailure } from './auth';
import { labelIn } from './labels';
import { loadProjects, saveProject } from './projects';
import { applyTheme, loadSettings } from './settings';
import { memoryStore } from './storage';
import { isWordPressOrgUrl } from './wordpress';

// svn's own texts, as real svnserve and Apache with mod_dav_svn answered them.
describe('isAuthFailure', () => {
  const HOOK_OUTPUT =
    'Commit forbidden: the readme is missing a Stable tag line (see https://wordpress.org/plugins/developers/ authentication docs)';
  it.each([
    ['svnserve, no credentials', "svn: E170001: Can't get username or password"],
    ['svnserve, commit without credentials', "svn: E170001: Commit failed (details follow):\nsvn: E170001: Can't get username or password"],
    ['svnserve, wrong password', 'svn: E170001: Authentication error from server: Password incorrect'],
    ['svnserve, authz refuses the write', 'svn: E170001: Authorization failed'],
    [
      'Apache, write without credentials',
      'svn: E215004: Authentication failed and interactive prompting is disabled; see the --force-interactive option\n' +
        'svn: E215004: No more credentials or we tried too many times.\nAuthentication failed\n',
    ],
    [
      'Apache, read that needs a password',
      "svn: E170013: Unable to connect to a repository at URL 'http://plugins.svn.wordpress.org/p'\n" +
        'svn: E215004: No more credentials or we tried too many times.\nAuthentication failed',
    ],
    ['Apache, authz forbids the copy (403)', "svn: E175013: Access to '/!svn/rvr/1/p/trunk' forbidden"],
    ['Apache, authz forbids the tag copy made by svnmucc (403)', "svnmucc: E175013: Access to '/!svn/rvr/3/mi-plugin/trunk' forbidden\n"],
    [
      'Apache, authz forbids the read (403)',
      "svn: E170013: Unable to connect to a repository at URL 'http://plugins.svn.wordpress.org/p/assets'\r\n" +
        "svn: E175013: Access to '/p/assets' forbidden\r\n",
    ],
  ])('accepts %s', (_, text) => expect(isAuthFailure(text)).toBe(true));

  it.each([
    [
      'an out-of-date commit in a working copy named two-factor-authentication',
      'svn: E155011: Commit failed (details follow):\n' +
        "svn: E155011: File '/home/ana/two-factor-authentication/a.txt' is out of date\n" +
        "svn: E160020: File 'a.txt' already exists",
    ],
    [
      'a pre-commit hook over svnserve or http',
      `svn: E165001: Commit failed (details follow):\nsvn: E165001: Commit blocked by pre-commit hook (exit code 1) with output:\n${HOOK_OUTPUT}\n`,
    ],
    [
      'a hook whose output quotes an authorisation line',
      'svn: E165001: Commit blocked by pre-commit hook (exit code 1) with output:\nsvn: E170001: Authorization failed',
    ],
    ["a URL holding svn's words", "svn: E170000: URL 'http://plugins.svn.wordpress.org/forbidden-credentials/trunk' doesn't exist"],
    ['a code quoted inside a line', "svn: E155007: '/home/ana/svn: E170001: x' is not a working copy"],
    ['a code after the line start', 'Password for svn: E170001: refused'],
    ["Velmo's own text", "No se pudo ejecutar 'svn' (Authorization failed)."],
    ['nothing', ''],
  ])('rejects %s', (_, text) => expect(isAuthFailure(text)).toBe(false));
});

describe('loadSettings', () => {
  const defaults = { theme: 'auto', lang: 'es', externalTool: '' };
  it.each([
    ['nothing stored', undefined, defaults],
    ['broken JSON', '{', defaults],
    ['null', 'null', defaults],
    ['a number', '5', defaults],
    ['a text', '"dark"', defaults],
    ['a list', '["dark"]', defaults],
    ['one field', '{"lang":"en"}', { ...defaults, lang: 'en' }],
    ['extra fields carried along', '{"theme":"dark","zoom":2}', { ...defaults, theme: 'dark', zoom: 2 }],
    ['values outside the list kept', '{"theme":"sepia","lang":"fr"}', { ...defaults, theme: 'sepia', lang: 'fr' }],
  ])('%s', (_l, stored, expected) => {
    const storage = memoryStore(stored === undefined ? {} : { 'dorlemix.settings': stored });
    expect(loadSettings(storage)).toEqual(expected);
  });
});

describe('labels', () => {
  it.each([
    ['es', 'refresh', 'Refrescar'],
    ['en', 'refresh', 'Refresh'],
    ['es', 'noWc', 'Ninguna working copy abierta'],
    ['en', 'noWc', 'No working copy open'],
    ['en', 'openToStart', 'Open an SVN working copy to get started.'],
    ['fr', 'history', 'Historial'],
    [5, 'changes', 'Cambios'],
    ['en', 'nope', 'nope'],
    ['en', 'toString', 'toString'],
  ])('%s %s → %s', (lang, key, text) => expect(labelIn(lang, key)).toBe(text));
});

describe('applyTheme', () => {
  function fakeRoot() {
    const attrs = new Map<string, string>();
    return {
      attrs,
      setAttribute: (k: string, v: string) => void attrs.set(k, v),
      removeAttribute: (k: string) => void attrs.delete(k),
    } as unknown as Element & { attrs: Map<string, string> };
  }
  it('sets the attribute for a theme and removes it for auto', () => {
    const root = fakeRoot();
    applyTheme('dark', root);
    expect(root.attrs.get('data-theme')).toBe('dark');
    applyTheme('sepia', root);
    expect(root.attrs.get('data-theme')).toBe('sepia');
    applyTheme('auto', root);
    expect(root.attrs.has('data-theme')).toBe(false);
  });
});

describe('isWordPressOrgUrl', () => {
  it.each([
    ['https://plugins.svn.wordpress.org', true],
    ['https://plugins.svn.wordpress.org/mi-plugin/trunk', true],
    ['HTTP://THEMES.SVN.WORDPRESS.ORG/t/', true],
    ['https://plugins.svn.wordpress.org.evil.test/x', false],
    ['https://plugins.svn.wordpress.orgx', false],
    ['svn://plugins.svn.wordpress.org/x', false],
    ['https://svn.wordpress.org/x', false],
    ['file:///repo', false],
    [null, false],
    ['', false],
  ])('%s → %s', (url, expected) => expect(isWordPressOrgUrl(url)).toBe(expected));
});

describe('projects', () => {
  it('reads a non-list as empty and keeps order on save', () => {
    const storage = memoryStore({ 'dorlemix.projects': '{"id":"x"}' });
    expect(loadProjects(storage)).toEqual([]);
    saveProject(storage, { id: 'a', name: 'A', url: '', wc: '' });
    saveProject(storage, { id: 'b', name: 'B', url: '', wc: '' });
    saveProject(storage, { id: 'a', name: 'A2', url: '', wc: '/w' });
    expect(loadProjects(storage).map((p) => p.name)).toEqual(['A2', 'B']);
  });
});
