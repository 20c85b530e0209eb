// @vitest-environment jsdom
import { cleanup, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { memoryStore } from '../../app/storage';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
import '../../testing/dom';
import { ExportDialog } from './ExportDialog';
import { canExport, exportButtonText, exportRequest } from './exportModel';

describe('the Export button', () => {
  it.each([
    ['file:///r/trunk', '/tmp/out', false, true],
    ['file:///r/trunk', '/tmp/out', true, false],
    ['', '/tmp/out', false, false],
    ['   ', '/tmp/out', false, false],
    ['file:///r/trunk', ' \t ', false, false],
  ])('%j → %j busy=%s: enabled %s', (source, destination, busy, enabled) =>
    expect(canExport({ source, destination }, busy)).toBe(enabled));

  it('reads "Exportando…" while busy', () => {
    expect(exportButtonText(true)).toBe('Exportando…');
    expect(exportButtonText(false)).toBe('Export');
  });

  it('hands both values on trimmed', () => {
    expect(exportRequest({ source: '  /w/mi wc ', destination: '\t/tmp/sal ida  ' })).toEqual({
      source: '/w/mi wc',
      destination: '/tmp/sal ida',
    });
  });
});

describe('the dialog as drawn', () => {
  const draw = (defaultSrc: string, busy = false) => {
    cleanup();
    return render(<ExportDialog defaultSrc={defaultSrc} busy={busy} onClose={() => {}} onExport={() => {}} />);
  };
  // The action buttons, in order, with whether each is enabled.
  const actions = () =>
    within(screen.getByRole('button', { name: 'Cancelar' }).parentElement!)
      .getAllByRole('button')
      .map((button) => [button.textContent, !(button as HTMLButtonElement).disabled]);

  it('without a working copy the source starts empty and Export is disabled', () => {
    draw('');
    const dialog = screen.getByRole('dialog');
    expect(dialog.firstElementChild).toBe(within(dialog).getByRole('heading', { level: 2, name: 'Export (árbol limpio, sin .svn)' }));
    const source = within(dialog).getByLabelText('Origen (URL o working copy)');
    expect(source).toHaveAttribute('type', 'text');
    expect(source).toHaveValue('');
    const destination = within(dialog).getByPlaceholderText('C:\\…');
    expect(destination.closest('label')).toHaveTextContent(/^Carpeta destinoElegir…$/);
    expect(destination).toHaveAttribute('type', 'text');
    expect(destination).toHaveValue('');
    const choose = within(dialog).getByRole('button', { name: 'Elegir…' });
    expect(choose).toHaveAttribute('type', 'button');
    expect(choose.previousElementSibling).toBe(destination);
    expect(actions()).toEqual([
      ['Cancelar', true],
      ['Export', false],
    ]);
  });

  it("starts from the working copy's URL; busy disables both buttons", () => {
    draw('file:///r/trunk');
    expect(screen.getByLabelText('Origen (URL o working copy)')).toHaveValue('file:///r/trunk');
    draw('file:///r/trunk', true);
    expect(actions()).toEqual([
      ['Cancelar', false],
      ['Exportando…', false],
    ]);
  });
});

describe('the export handler of the main view', () => {
  let fake: FakeIpc;
  beforeEach(() => {
    fake = installFakeIpc();
  });
  const makeStore = () => createMainStore({ storage: memoryStore(), applyTheme() {}, startUpdateCheck() {}, reload() {} });

  it('success closes the dialog: no message, no refresh, the banner stays empty', async () => {
    const store = makeStore();
    store.smallDialogs.openExport();
    const r = exportRequest({ source: ' file:///r/trunk ', destination: ' /tmp/sal ida ' });
    const run = store.smallDialogs.exportTo(r.source, r.destination);
    expect(store.getState()).toMatchObject({ busy: true, bannerText: null });
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([['svn_export', { src: 'file:///r/trunk', dst: '/tmp/sal ida' }]]);
    fake.next('svn_export').resolve('Exported revision 4.');
    await run;
    await settle();
    expect(store.getState()).toMatchObject({ exportOpen: false, busy: false, bannerText: null });
    expect(fake.names()).toEqual(['svn_export']);
  });

  it('a refusal goes to the banner unchanged and leaves the dialog open; an auth failure opens no prompt', async () => {
    const store = makeStore();
    store.smallDialogs.openExport();
    const text = "svn: E170001: Authorization failed";
    const run = store.smallDialogs.exportTo('svn://h/r', '/tmp/x');
    fake.next('svn_export').reject(text);
    await run;
    expect(store.getState()).toMatchObject({ exportOpen: true, busy: false, bannerText: text, credentialsPromptOpen: false });
  });
});
