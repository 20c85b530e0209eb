// @vitest-environment jsdom
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { initialUpdateState, type UpdateState } from '../../updates/updateStore';
import '../../testing/dom';
import { AboutDialogView } from './AboutDialog';
import { installFakeIpc, settle } from '../../bridge/fakeIpc';
import { fetchVersion, openMakerSite, versionLine } from './aboutModel';

const pending = { version: '0.6.0', notes: '', handle: { rid: 1 } };
const draw = (version: string, updates: Partial<UpdateState>) =>
  render(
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
  const latest = 'Estás en la última versión.';
  const failed = 'No se ha podido comprobar si hay actualizaciones. Inténtalo más tarde.';
  it.each([
    ['before any check', {}, null, 'Buscar actualizaciones', false],
    ['the start-up check still running', { checking: true }, null, 'Buscando…', true],
    ['a check again after one ended', { checked: true, checking: true }, null, 'Buscando…', true],
    ['no update found', { checked: true }, latest, 'Buscar actualizaciones', false],
    ['a check the user asked for failed', { checked: true, checkFailure: 'asked' }, failed, 'Buscar actualizaciones', false],
    ['the start-up check failed: nothing said', { checked: true, checkFailure: 'startup' }, null, 'Buscar actualizaciones', false],
    ['a failed check asked again, still running', { checked: true, checking: true, checkFailure: 'asked' }, null, 'Buscando…', true],
    ['an update found', { checked: true, pending }, null, 'Buscar actualizaciones', false],
  ] as [string, Partial<UpdateState>, string | null, string, boolean][])('%s', (_l, updates, line, label, disabled) => {
    draw('0.5.4', updates);
    for (const text of [latest, failed]) expect(screen.queryByText(text) !== null).toBe(text === line);
    const close = screen.getByRole('button', { name: 'Cerrar' });
    expect(within(close.parentElement!).getAllByRole('button').map((b) => [b.textContent, (b as HTMLButtonElement).disabled])).toEqual([
      [label, disabled],
      ['Cerrar', false],
    ]);
  });

  it('layout: heading, version, credit with its link button', () => {
    draw('', {});
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveClass('modal', 'about');
    const [heading, version, credit] = dialog.children;
    expect(heading).toBe(within(dialog).getByRole('heading', { level: 2, name: 'Velmo' }));
    expect(version).toHaveTextContent(/^Versión …$/);
    // The credit line, a line break, then the maker's site as a button that looks like a link.
    const site = within(dialog).getByRole('button', { name: 'dorlemix.com' });
    expect(site).toHaveClass('linklike');
    expect(Array.from(credit.childNodes, (node) => node.nodeName)).toEqual(['#text', 'BR', 'BUTTON']);
    expect(credit.lastChild).toBe(site);
    expect(credit.firstChild!.textContent).not.toBe('');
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
