import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { StatusItem } from '../../bridge/types';
import { ChangesView, type ChangesViewProps } from './ChangesView';
import { badgeOf, canCommit, groupCheck, groupToggle, statusRows } from './changesModel';

const item = (path: string, status: string): StatusItem => ({ path, status, revision: null });

describe('status badges', () => {
  it.each([
    ['modified', 'M', 's-mod'],
    ['added', 'A', 's-add'],
    ['deleted', 'D', 's-del'],
    ['replaced', 'R', 's-add'],
    ['unversioned', '?', 's-unv'],
    ['missing', '!', 's-del'],
    ['conflicted', 'C', 's-cfl'],
    ['normal', ' ', 's-nrm'],
    ['external', 'E', 's-nrm'],
    ['incomplete', 'I', 's-nrm'],
    ['ñoño', 'Ñ', 's-nrm'],
    ['', '', 's-nrm'],
    ['toString', 'T', 's-nrm'],
  ])('%j → %j %s', (status, letter, colorClass) => {
    expect(badgeOf(status)).toEqual({ letter, colorClass });
  });
});

describe('status rows', () => {
  it('an empty status has no rows', () => {
    expect(statusRows([])).toEqual([]);
  });

  it('groups unversioned before versioned, each in the order of the answer, never sorted', () => {
    const items = [item('/wc/z.txt', 'modified'), item('/wc/b.txt', 'unversioned'), item('/wc/a.txt', 'missing'),
      item('/wc/a-new', 'unversioned')];
    const rows = statusRows(items).map((row) =>
      row.kind === 'group' ? `${row.master ? '*' : '#'}${row.name}:${row.paths.join(',')}` : row.item.path);
    expect(rows).toEqual([
      '*Seleccionar todo:/wc/z.txt,/wc/b.txt,/wc/a.txt,/wc/a-new',
      '#Sin versionar (?):/wc/b.txt,/wc/a-new',
      '/wc/b.txt',
      '/wc/a-new',
      '#Versionados (ya en SVN):/wc/z.txt,/wc/a.txt',
      '/wc/z.txt',
      '/wc/a.txt',
    ]);
  });

  it('only unversioned items give no versioned group', () => {
    const rows = statusRows([item('/wc/a', 'unversioned'), item('/wc/b', 'unversioned')]);
    expect(rows.filter((r) => r.kind === 'group').map((r) => r.kind === 'group' && [r.name, r.paths.length])).toEqual([
      ['Seleccionar todo', 2],
      ['Sin versionar (?)', 2],
    ]);
  });
});

describe('group toggles', () => {
  const three = ['/wc/a', '/wc/b', '/wc/c'];
  it.each([
    [[], 'none', true],
    [['/wc/c', '/wc/a'], 'some', true],
    [['/wc/other', '/wc/b'], 'some', true],
    [['/wc/b', '/wc/a', '/wc/c'], 'all', false],
    [['/wc/other'], 'none', true],
  ])('selection %j → %s, pressing adds: %s', (selection, check, on) => {
    expect(groupCheck(three, selection)).toBe(check);
    expect(groupToggle(three, selection)).toEqual({ paths: three, on });
  });
});

describe('commit rule', () => {
  it.each([
    [0, 'mensaje', false, false],
    [1, '', false, false],
    [1, ' \n\t\r\n ', false, false],
    [1, '\u00a0\u2003', false, false],
    [1, ' x ', false, true],
    [2, 'Arreglo', true, false],
  ])('%d selected, message %j, busy %s → %s', (count, message, busy, enabled) => {
    expect(canCommit(count, message, busy)).toBe(enabled);
  });
});

const noop = () => {};
const props = (patch: Partial<ChangesViewProps>): ChangesViewProps => ({
  items: [],
  selected: [],
  active: null,
  busy: false,
  diffBase: '',
  diffLocal: '',
  diffLoading: false,
  onToggle: noop,
  onToggleMany: noop,
  onSelectActive: noop,
  onResolve: noop,
  onProps: noop,
  onRevert: noop,
  onAdd: noop,
  onLock: noop,
  onUnlock: noop,
  onCommit: noop,
  ...patch,
});
const draw = (patch: Partial<ChangesViewProps>) => renderToStaticMarkup(<ChangesView {...props(patch)} />);

describe('Changes view', () => {
  it('an empty status: the notice, no groups, no bulk bar, a disabled commit button', () => {
    const html = draw({});
    expect(html).toContain('<p class="muted">No hay cambios locales.</p>');
    expect(html).not.toContain('status-group');
    expect(html).not.toContain('bulk-actions');
    expect(html).toContain('<textarea rows="3" placeholder="Mensaje del commit…"></textarea>');
    expect(html).toContain('<button disabled="">Commit (0)</button>');
    expect(html).toContain('<div class="right"><p class="muted">Selecciona un archivo para ver su diff.</p></div>');
  });

  it('draws the bulk bar, groups, badges, active row and conflict buttons', () => {
    const html = draw({
      items: [item('/wc/a b.php', 'modified'), item('/wc/c#1.txt', 'conflicted'), item('/wc/n.txt', 'unversioned')],
      selected: ['/wc/c#1.txt'],
      active: '/wc/a b.php',
      busy: true,
    });
    expect(html).toContain(
      '<div class="bulk-actions"><button disabled="">Revert (1)</button><button disabled="">Add</button>' +
        '<button disabled="">Lock</button><button disabled="">Unlock</button></div>',
    );
    expect(html).toContain('<li class="status-group master"><input type="checkbox"/><span class="group-label">Seleccionar todo (3)</span></li>');
    expect(html).toContain('<span class="group-label">Sin versionar (?) (1)</span>');
    expect(html).toContain('<span class="group-label">Versionados (ya en SVN) (2)</span>');
    expect(html).toContain('<li class="active"><input type="checkbox"/><span class="badge s-mod" title="modified">M</span><span class="path">/wc/a b.php</span><button class="row-props" title="Propiedades">');
    expect(html).toContain(
      '<div class="resolve"><button title="Quedarme con mi versión">Mío</button>' +
        '<button title="Quedarme con la del servidor">Servidor</button>' +
        '<button title="Marcar como resuelto (ya edité el archivo a mano)">Resuelto</button></div>',
    );
    expect(html.match(/class="resolve"/g)).toHaveLength(1);
    expect(html).toContain('<input type="checkbox" checked=""/><span class="badge s-cfl" title="conflicted">C</span>');
  });

  it('offers the external tool only when given it, and never without texts', () => {
    const base = { active: '/wc/a.php', diffBase: 'a', diffLocal: 'b' };
    expect(draw({ ...base, onOpenExternal: noop })).toContain('Abrir en herramienta externa');
    expect(draw(base)).not.toContain('Abrir en herramienta externa');
    expect(draw({ ...base, onOpenExternal: noop, diffBase: '', diffLocal: '' })).not.toContain('diff-toolbar');
  });

  it('draws file names as text', () => {
    const html = draw({ items: [item('/wc/<img src=x onerror=alert(1)>.txt', 'unversioned')] });
    expect(html).not.toContain('<img');
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;.txt');
  });
});
