// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import '../../testing/dom';
import { FileDiffView } from './FileDiffView';
import { UnifiedDiffView } from './UnifiedDiffView';
import { fileDiffContent, unifiedDiffContent } from './diffContent';
import { fileDiffSides } from '../../app/diffSides';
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
    // The editor's box has no role or text of its own until the editor component draws into it.
    const editorBox = (container: HTMLElement) => container.querySelector('.editor-wrap > .editor-host');
    const withTool = render(<FileDiffView path="/wc/a.php" oldText="a" newText="b" loading={false} onOpenExternal={() => {}} />);
    const tool = screen.getByRole('button', { name: 'Abrir en herramienta externa' });
    expect(tool.parentElement!.children).toHaveLength(1);
    expect(tool.parentElement!.nextElementSibling).toBe(editorBox(withTool.container));
    cleanup();
    const without = render(<FileDiffView path="/wc/a.php" oldText="a" newText="b" loading={false} />);
    expect(screen.queryByRole('button')).toBeNull();
    expect(editorBox(without.container)).not.toBeNull();
    expect(without.container.querySelector('.editor-wrap')!.children).toHaveLength(1);
    cleanup();
    const binary = render(<FileDiffView path="/wc/folder" oldText="" newText="" loading={false} onOpenExternal={() => {}} />);
    expect(screen.getByText('Sin contenido de texto (¿archivo binario?).')).toBeVisible();
    expect(screen.queryByRole('button')).toBeNull();
    expect(editorBox(binary.container)).toBeNull();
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
    const { container } = render(<FileDiffView path="/wc/a.txt" oldText="año" newText="año niño" note={NOTE} loading={false} />);
    const note = screen.getByText(NOTE);
    expect(note.parentElement!.children).toHaveLength(1);
    expect(note.parentElement!.nextElementSibling).toBe(container.querySelector('.editor-host'));
    expect(screen.queryByRole('button')).toBeNull();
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
    const { container } = render(<UnifiedDiffView path="Cambios de r3" diff={'+<img src=x onerror="alert(1)">\n'} loading={false} />);
    expect(screen.queryByRole('img')).toBeNull();
    expect(container).toHaveTextContent(/^$/);
    expect(container.querySelector('.editor-wrap > .editor-host:empty')).not.toBeNull();
  });
});
