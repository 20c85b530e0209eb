import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { StatusItem } from '../../bridge/types';
import { ChangesView, type ChangesViewProps } from './ChangesView';
import {
  badgeOf,
  canCommit,
  groupCheck,
  messageAfterCommit,
  groupChecks,
  groupToggle,
  statusListModel,
  statusRows,
  type GroupRow,
} from './changesModel';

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

describe('group checks of a whole list, in one pass over the selection', () => {
  const items = [item('/wc/v1', 'modified'), item('/wc/u1', 'unversioned'), item('/wc/v2', 'missing'),
    item('/wc/u2', 'unversioned'), item('/wc/v3', 'conflicted')];
  const model = statusListModel(items);
  const groups = model.rows.filter((r): r is GroupRow => r.kind === 'group');
  it.each([
    [[]],
    [['/wc/u1']],
    [['/wc/u2', '/wc/u1']],
    [['/wc/v3', '/wc/other', '/wc/v1']],
    [['/wc/v1', '/wc/v2', '/wc/v3']],
    [['/wc/v1', '/wc/u2', '/wc/v2', '/wc/u1', '/wc/v3']],
    [['/wc/gone', '/wc/u1', '/wc/u2']],
  ])('selection %j: the same answer as groupCheck for every group', (selection) => {
    const checks = groupChecks(model, selection);
    expect(groups.map((g) => checks.get(g))).toEqual(groups.map((g) => groupCheck(g.paths, selection)));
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

  it.each([
    ['a refused commit gives the message back', '', false, 'Arreglo\n'],
    ['a commit that went through leaves the box as it is', '', true, ''],
    ['new text typed meanwhile stays', 'otro', false, 'otro'],
    ['new text stays after a success too', 'otro', true, 'otro'],
  ])('%s', (_label, current, committed, expected) => {
    expect(messageAfterCommit(current, 'Arreglo\n', committed)).toBe(expected);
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
    expect(html).toContain(
      '<li class="status-group master" aria-posinset="1" aria-setsize="6"><input type="checkbox"/>' +
        '<span class="group-label">Seleccionar todo (3)</span></li>',
    );
    expect(html).toContain('<span class="group-label">Sin versionar (?) (1)</span>');
    expect(html).toContain('<span class="group-label">Versionados (ya en SVN) (2)</span>');
    expect(html).toContain(
      '<li class="active" title="/wc/a b.php" aria-posinset="5" aria-setsize="6"><input type="checkbox"/>' +
        '<span class="badge s-mod" title="modified">M</span><span class="path cut-start"><span>/wc/a b.php</span></span>' +
        '<button class="row-props" title="Propiedades">',
    );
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

  it('with 20,000 changes draws only the rows in view, the rest kept as room below them', () => {
    const many = Array.from({ length: 20000 }, (_, n) => item(`/wc/vendor/lib/paquete-${n}/archivo-${n}.php`, 'modified'));
    const html = draw({ items: many, selected: [many[1].path] });
    const drawn = html.match(/<li /g)?.length ?? 0;
    expect(drawn).toBeGreaterThan(20);
    expect(drawn).toBeLessThan(80);
    expect(html).toContain('<span class="group-label">Seleccionar todo (20000)</span>');
    expect(html).toContain('title="/wc/vendor/lib/paquete-0/archivo-0.php"');
    expect(html).not.toContain('archivo-19999.php');
    const below = Number(/--rows-below:(\d+)px/.exec(html)?.[1]);
    expect(below).toBe(26 + 34 + 20000 * 24 - (26 + 34 + (drawn - 2) * 24));
    // The second item row is the one ticked.
    expect(html).toContain('aria-posinset="4" aria-setsize="20002"><input type="checkbox" checked=""/>');
  });

  it('draws file names as text', () => {
    const html = draw({ items: [item('/wc/<img src=x onerror=alert(1)>.txt', 'unversioned')] });
    expect(html).not.toContain('<img');
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;.txt');
  });
});
