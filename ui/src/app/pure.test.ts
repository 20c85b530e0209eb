import { describe, expect, it } from 'vitest';
import { isAuthFailure } from './auth';
import { labelIn } from './labels';
import { loadProjects, saveProject } from './projects';
import { applyTheme, loadSettings } from './settings';
import { memoryStore } from './storage';
import { isWordPressOrgUrl } from './wordpress';

describe('isAuthFailure', () => {
  it.each([
    'svn: E170001: Authorization failed',
    'svn: e170001: x',
    'Server sent unexpected return value (403 FORBIDDEN)',
    'svn: E215004: No more credentials or we tried too many times.',
    'Authentication realm: <svn://h:3690> r',
    'svn: E170013: AUTHENTICATION failed',
    'AuthoriZation required',
    'bad Credentials',
  ])('accepts %j', (text) => expect(isAuthFailure(text)).toBe(true));

  it.each([
    "svn: E155007: '/tmp' is not a working copy",
    'svn: E170000: URL does not exist',
    'Authorisation failed', // British spelling is not one of svn's texts
    'svn falló (código 1)',
    '',
  ])('rejects %j', (text) => expect(isAuthFailure(text)).toBe(false));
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
