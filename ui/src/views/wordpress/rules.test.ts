import { describe, expect, it } from 'vitest';
import { inspectionOf } from './fakeWpBridge';
import { assetsFact, canPublish, isTagRejected, localTagNote, pluginRootOf, publishLabel, tagFact, trunkFact, type InspectedFor, type PublishGate } from './rules';

describe('plugin root rule', () => {
  it.each([
    ['https://plugins.svn.wordpress.org/mi-plugin', 'https://plugins.svn.wordpress.org/mi-plugin'],
    ['https://plugins.svn.wordpress.org/mi-plugin///', 'https://plugins.svn.wordpress.org/mi-plugin'],
    ['http://themes.svn.wordpress.org/mi-tema/', 'http://themes.svn.wordpress.org/mi-tema'],
    ['HTTPS://Plugins.SVN.WordPress.org/Mi-Plugin', 'HTTPS://Plugins.SVN.WordPress.org/Mi-Plugin'],
    ['https://plugins.svn.wordpress.org/mi-plugin/trunk', null],
    ['https://plugins.svn.wordpress.org/mi-plugin/tags/1.0', null],
    ['https://plugins.svn.wordpress.org/', null],
    ['https://plugins.svn.wordpress.org', null],
    ['https://plugins.svn.wordpress.org:8443/mi-plugin', null],
    ['https://plugins.svn.wordpress.org.example.com/mi-plugin', null],
    ['svn://plugins.svn.wordpress.org/mi-plugin', null],
    ['file:///srv/svn/mi-plugin', null],
    ['', null],
  ])('%j → %j', (url, root) => {
    expect(pluginRootOf(url)).toBe(root);
  });
});

describe('tag names', () => {
  it.each([
    ['1.0.0', false],
    ['1.4.0-beta', false],
    ['v2', false],
    ['1.0/x', true],
    ['1.0\\x', true],
    ['c:1', true],
    ['.', true],
    ['..', true],
    ['.1', true],
    ['1.', false],
  ])('%j rejected: %s', (tag, rejected) => {
    expect(isTagRejected(tag)).toBe(rejected);
  });
});

describe('texts', () => {
  it('publish label, tag fact and local notes', () => {
    expect(publishLabel(false, '')).toBe('Publicar');
    expect(publishLabel(false, '1.2')).toBe('Publicar 1.2');
    expect(publishLabel(true, '1.2')).toBe('Publicando…');
    const root = 'https://plugins.svn.wordpress.org/p';
    expect(tagFact(null, '1.2', root)).toBe(`no se ha podido leer ${root}/tags, así que no sé si ya existe`);
    expect(tagFact(['1.2'], '1.2', root)).toBe('ya existe en el repositorio, no se crea');
    expect(tagFact(['1.0', '1.1'], '1.2', root)).toBe('se crea copiando trunk · 2 tags publicados');
    expect(localTagNote('committed')).toBe('también está bajado en tu copia local');
    expect(localTagNote('modified')).toBeNull();
    expect(localTagNote(null)).toBeNull();
  });

  it.each<[string, string]>([
    [trunkFact(null), 'sin plan calculado'],
    [trunkFact({ added: [], modified: [], deleted: [] }), 'ya está al día'],
    [trunkFact({ added: ['a', 'b'], modified: ['c'], deleted: [] }), '2 nuevos · 1 modificados · 0 borrados'],
    [assetsFact(null, '/wc/assets', 2), 'no se pudo leer /wc/assets'],
    [assetsFact(0, '/wc/assets', 0), 'sin cambios locales · 0 ficheros'],
    [assetsFact(3, '/wc/assets', 5), '3 cambios locales pendientes de commit · 5 ficheros'],
  ])('fact %j', (actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe('publish button rule', () => {
  const ready: PublishGate = {
    pluginRoot: 'https://plugins.svn.wordpress.org/p',
    wc: '/wc/p',
    source: '/src/p',
    tag: '1.0.0',
    inspection: inspectionOf(),
    plan: { added: [], modified: [], deleted: [] },
    serverTags: ['0.9.0'],
    publishing: false,
    inspecting: false,
    inspectionPending: false,
    inspectedFor: { wc: '/wc/p', pluginRoot: 'https://plugins.svn.wordpress.org/p', source: '/src/p', tag: '1.0.0' },
    planSource: '/src/p',
  };
  const seen = (patch: Partial<InspectedFor>) => ({ inspectedFor: { ...ready.inspectedFor!, ...patch } });
  const warn = { code: 'no_assets', blocking: false, detail: 'assets vacía' };
  const block = { code: 'tag_mismatch', blocking: true, detail: 'no coincide' };
  it.each<[string, Partial<PublishGate>, boolean]>([
    ['everything ready', {}, true],
    ['a finding that only warns', { inspection: inspectionOf({ warnings: [warn] }) }, true],
    ['a failed tags listing', { serverTags: null }, true],
    ['no plugin root', { pluginRoot: null }, false],
    ['no inspection', { inspection: null }, false],
    ['no plan', { plan: null }, false],
    ['no source', { source: '', ...seen({ source: '' }), planSource: '' }, false],
    ['an empty tag', { tag: '', ...seen({ tag: '' }) }, false],
    ['a tag with a slash', { tag: '1.0/x', ...seen({ tag: '1.0/x' }) }, false],
    ['the tag on the server', { serverTags: ['0.9.0', '1.0.0'] }, false],
    ['a blocking finding', { inspection: inspectionOf({ warnings: [warn, block] }) }, false],
    ['a publish running', { publishing: true }, false],
    ['an inspection running', { inspecting: true }, false],
    ['an inspection waiting to start', { inspectionPending: true }, false],
    ['inspected for another tag', seen({ tag: '0.9.9' }), false],
    ['inspected for another source', seen({ source: '/src/q' }), false],
    ['inspected for another working copy', seen({ wc: '/wc/q' }), false],
    ['inspected for another plugin root', seen({ pluginRoot: 'https://plugins.svn.wordpress.org/q' }), false],
    ['plan of another source', { planSource: '/src/q' }, false],
    ['inspection not finished', { inspectedFor: null }, false],
  ])('%s → %s', (_l, patch, enabled) => {
    expect(canPublish({ ...ready, ...patch })).toBe(enabled);
  });
});
