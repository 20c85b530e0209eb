import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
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
