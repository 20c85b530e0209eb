import { renderToStaticMarkup } from 'react-dom/server';
import { beforeEach, describe, expect, it } from 'vitest';
import { createMainStore } from '../../app/mainStore';
import { memoryStore } from '../../app/storage';
import { installFakeIpc, settle, type FakeIpc } from '../../bridge/fakeIpc';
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
  const draw = (defaultSrc: string, busy = false) =>
    renderToStaticMarkup(<ExportDialog defaultSrc={defaultSrc} busy={busy} onClose={() => {}} onExport={() => {}} />);

  it('without a working copy the source starts empty and Export is disabled', () => {
    const html = draw('');
    expect(html).toContain('<div class="modal" role="dialog"><h2>Export (árbol limpio, sin .svn)</h2>');
    expect(html).toContain('<label>Origen (URL o working copy)<input type="text" value=""/></label>');
    expect(html).toContain('Carpeta destino<div class="row"><input type="text" placeholder="C:\\…" value=""/><button type="button">Elegir…</button></div>');
    expect(html).toContain('<div class="modal-actions"><button>Cancelar</button><button class="primary" disabled="">Export</button></div>');
  });

  it("starts from the working copy's URL; busy disables both buttons", () => {
    expect(draw('file:///r/trunk')).toContain('<input type="text" value="file:///r/trunk"/>');
    expect(draw('file:///r/trunk', true)).toContain('<button disabled="">Cancelar</button><button class="primary" disabled="">Exportando…</button>');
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
    store.openExport();
    const r = exportRequest({ source: ' file:///r/trunk ', destination: ' /tmp/sal ida ' });
    const run = store.exportTo(r.source, r.destination);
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
    store.openExport();
    const text = "svn: E170001: Authorization failed";
    const run = store.exportTo('svn://h/r', '/tmp/x');
    fake.next('svn_export').reject(text);
    await run;
    expect(store.getState()).toMatchObject({ exportOpen: true, busy: false, bannerText: text, credentialsPromptOpen: false });
  });
});
