import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { initialUpdateState, type UpdateState } from '../../updates/updateStore';
import { AboutDialogView } from './AboutDialog';
import { installFakeIpc, settle } from '../../bridge/fakeIpc';
import { fetchVersion, openMakerSite, versionLine } from './aboutModel';

const pending = { version: '0.6.0', notes: '', handle: { rid: 1 } };
const draw = (version: string, updates: Partial<UpdateState>) =>
  renderToStaticMarkup(
    <AboutDialogView
      version={version}
      updates={{ ...initialUpdateState, ...updates }}
      onClose={() => {}}
      onCheck={() => {}}
      onOpenSite={() => {}}
    />,
  );

describe('version text', () => {
  it.each([
    ['', 'Versión …'],
    ['0.5.4', 'Versión 0.5.4'],
    ['?', 'Versión ?'],
  ])('%j → %j', (v, line) => expect(versionLine(v)).toBe(line));

  it.each([
    ['an answer', () => Promise.resolve('0.5.4'), '0.5.4'],
    ['an empty answer', () => Promise.resolve(''), ''],
    ['a failure', () => Promise.reject('refused'), '?'],
    ['an answer that is no text', () => Promise.resolve(null), '?'],
  ])('%s', async (_l, query, text) => expect(await fetchVersion(query)).toBe(text));
});

describe('update line and button', () => {
  const latest = '<p class="muted">Estás en la última versión.</p>';
  it.each([
    ['before any check', {}, false, 'Buscar actualizaciones', false],
    ['the start-up check still running', { checking: true }, false, 'Buscando…', true],
    ['a check again after one ended', { checked: true, checking: true }, false, 'Buscando…', true],
    ['no update found (or a failed check)', { checked: true }, true, 'Buscar actualizaciones', false],
    ['an update found', { checked: true, pending }, false, 'Buscar actualizaciones', false],
  ])('%s', (_l, updates, showsLatest, label, disabled) => {
    const html = draw('0.5.4', updates);
    expect(html.includes(latest)).toBe(showsLatest);
    expect(html).toContain(`<div class="modal-actions"><button${disabled ? ' disabled=""' : ''}>${label}</button><button class="primary">Cerrar</button></div>`);
  });

  it('layout: heading, version, credit with its link button', () => {
    const html = draw('', {});
    expect(html).toMatch(/^<div class="modal-overlay"><div class="modal about" role="dialog"><h2>Velmo<\/h2><p class="muted">Versión …<\/p><p class="about-credit">[^<]+<br\/><button class="linklike">dorlemix.com<\/button><\/p>/);
  });
});

describe("the maker's site", () => {
  it('sends the url key alone and ignores a refusal', async () => {
    const fake = installFakeIpc();
    const done = openMakerSite();
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([['plugin:opener|open_url', { url: 'https://dorlemix.com' }]]);
    fake.calls[0].reject('not allowed');
    await settle();
    await expect(done).resolves.toBeUndefined();
  });
});
