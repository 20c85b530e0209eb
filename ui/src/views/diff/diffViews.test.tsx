import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { FileDiffView } from './FileDiffView';
import { UnifiedDiffView } from './UnifiedDiffView';
import { fileDiffContent, fileDiffSides, unifiedDiffContent } from '../../app/diffModel';
import type { ShownFile } from '../../bridge/types';

const message = (text: string) => ({ kind: 'message', text });

describe('file diff view', () => {
  it.each([
    [null, false, 'a', 'b', message('Selecciona un archivo para ver su diff.')],
    ['', false, 'a', 'b', message('Selecciona un archivo para ver su diff.')],
    ['/wc/a.php', true, 'a', 'b', message('Cargando diff…')],
    ['/wc/a.php', false, '', '', message('Sin contenido de texto (¿archivo binario?).')],
    ['/wc/new.txt', false, '', 'nuevo\n', { kind: 'editor' }],
    ['/wc/gone.txt', false, 'viejo\n', '', { kind: 'editor' }],
    ['/wc/same.txt', false, 'igual\n', 'igual\n', { kind: 'editor' }],
  ])('path %j loading %s', (path, loading, oldText, newText, expected) => {
    expect(fileDiffContent(path, loading, oldText, newText)).toEqual(expected);
  });

  it('draws the toolbar only when the external action is given, and only around the editor', () => {
    const withTool = renderToStaticMarkup(
      <FileDiffView path="/wc/a.php" oldText="a" newText="b" loading={false} onOpenExternal={() => {}} />,
    );
    expect(withTool).toContain('class="editor-wrap"');
    expect(withTool).toContain('<div class="diff-toolbar"><button>Abrir en herramienta externa</button></div>');
    expect(withTool).toContain('class="editor-host"');
    const without = renderToStaticMarkup(<FileDiffView path="/wc/a.php" oldText="a" newText="b" loading={false} />);
    expect(without).not.toContain('diff-toolbar');
    const binary = renderToStaticMarkup(
      <FileDiffView path="/wc/folder" oldText="" newText="" loading={false} onOpenExternal={() => {}} />,
    );
    expect(binary).toBe('<p class="muted">Sin contenido de texto (¿archivo binario?).</p>');
  });
});

describe('file diff sides', () => {
  const text = (t: string, encoding = 'utf-8'): ShownFile => ({ kind: 'text', text: t, encoding });
  const binary: ShownFile = { kind: 'binary', text: '', encoding: null };
  const huge: ShownFile = { kind: 'too_large', text: 'El archivo ocupa 70 MB; ábrelo con la herramienta externa.', encoding: null };
  const NOTICE = 'Sin contenido de texto (¿archivo binario?).';
  const NOTE = 'Codificación: Windows-1252 (el archivo no es UTF-8).';
  it.each([
    ['both texts', text('a'), text('b'), { oldText: 'a', newText: 'b', notice: null, note: null }],
    ['no base (unversioned)', null, text('b'), { oldText: '', newText: 'b', notice: null, note: null }],
    ['no file on disk (deleted)', text('a'), null, { oldText: 'a', newText: '', notice: null, note: null }],
    ['binary on disk, readable base', text('\ufffdPNG'), binary, { oldText: '', newText: '', notice: NOTICE, note: null }],
    ['binary base, no file', binary, null, { oldText: '', newText: '', notice: NOTICE, note: null }],
    ['Latin-1 on one side', text('año'), text('año niño', 'windows-1252'), { oldText: 'año', newText: 'año niño', notice: null, note: NOTE }],
    ['too large wins over binary', binary, huge, { oldText: '', newText: '', notice: huge.text, note: null }],
  ])('%s', (_label, oldSide, newSide, expected) => {
    expect(fileDiffSides(oldSide, newSide)).toEqual(expected);
  });

  it('a notice replaces the diff even when a text side is there; the note heads the editor', () => {
    expect(fileDiffContent('/wc/a.png', false, 'x', '', NOTICE)).toEqual(message(NOTICE));
    const html = renderToStaticMarkup(
      <FileDiffView path="/wc/a.txt" oldText="año" newText="año niño" note={NOTE} loading={false} />,
    );
    expect(html).toContain(`<div class="diff-toolbar"><span class="diff-note">${NOTE}</span></div>`);
  });
});

describe('unified diff view', () => {
  it.each([
    [null, false, '+a', message('Selecciona un archivo para ver su diff.')],
    ['Cambios de r3', true, '+a', message('Cargando diff…')],
    ['Cambios de r3', false, '', message('Sin diferencias.')],
    ['Cambios de r3', false, '\n\n\r\n', message('Sin diferencias.')],
    ['Cambios de r3', false, ' \t\n', message('Sin diferencias.')],
    ['Cambios de r3', false, 'Index: a\n', { kind: 'editor' }],
  ])('path %j loading %s diff %j', (path, loading, diff, expected) => {
    expect(unifiedDiffContent(path, loading, diff)).toEqual(expected);
  });

  it('puts the diff inside the editor host, never into the page as markup', () => {
    const html = renderToStaticMarkup(
      <UnifiedDiffView path="Cambios de r3" diff={'+<img src=x onerror="alert(1)">\n'} loading={false} />,
    );
    expect(html).toBe('<div class="editor-wrap"><div class="editor-host"></div></div>');
  });
});
