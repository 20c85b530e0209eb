// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ConflictKind, StatusItem } from '../../bridge/types';
import { ChangesView, type ChangesViewProps } from './ChangesView';
import {
  badgeOf,
  badgeTitle,
  canCommit,
  groupCheck,
  messageAfterCommit,
  revertedCount,
  revertQuestion,
  groupChecks,
  groupToggle,
  statusListModel,
  statusRows,
  type GroupRow,
} from './changesModel';
import { measureBoxesAs } from '../../testing/dom';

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

describe('conflicts and the revert question', () => {
  const conflicted = (conflicts: ConflictKind[]): StatusItem => ({ ...item('/wc/x', 'conflicted'), conflicts });
  it.each<[StatusItem, string]>([
    [conflicted(['tree']), 'Conflicto de árbol'],
    [conflicted(['properties']), 'Conflicto de propiedades'],
    [conflicted(['text', 'properties']), 'Conflicto de contenido y de propiedades'],
    [conflicted(['text', 'properties', 'tree']), 'Conflicto de contenido, de propiedades y de árbol'],
    [item('/wc/x', 'conflicted'), 'conflicted'],
    [item('/wc/x', 'modified'), 'modified'],
  ])('the badge of %j says %j', (status, title) => {
    expect(badgeTitle(status)).toBe(title);
  });

  it('counts the selected versioned paths a revert takes the changes of', () => {
    const items = [item('/wc/m', 'modified'), item('/wc/u', 'unversioned'), item('/wc/c', 'conflicted'),
      item('/wc/gone', 'missing'), item('/wc/left', 'modified')];
    expect(revertedCount(items, ['/wc/u', '/wc/m', '/wc/c', '/wc/gone', '/wc/elsewhere'])).toBe(3);
    expect(revertedCount(items, ['/wc/u'])).toBe(0);
    expect(revertQuestion(1)).toBe('Se descartarán los cambios locales de 1 ruta. Esto no se puede deshacer.');
    expect(revertQuestion(5)).toBe('Se descartarán los cambios locales de 5 rutas. Esto no se puede deshacer.');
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
const draw = (patch: Partial<ChangesViewProps>) => render(<ChangesView {...props(patch)} />);

// The list row that shows a text: a group by its label, a file by its path.
const rowShowing = (text: string) => {
  const row = screen.getAllByRole('listitem').find((li) => within(li).queryByText(text) !== null);
  if (!row) throw new Error(`no row shows ${text}`);
  return row;
};
const BULK = [/^Revert/, 'Add', 'Lock', 'Unlock'];

describe('Changes view', () => {
  it('an empty status: the notice, no groups, no bulk bar, a disabled commit button', () => {
    draw({});
    expect(screen.getByText('No hay cambios locales.')).toBeVisible();
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
    expect(screen.queryAllByRole('checkbox')).toHaveLength(0);
    for (const name of BULK) expect(screen.queryByRole('button', { name })).toBeNull();
    const message = screen.getByRole('textbox');
    expect(message).toHaveAttribute('placeholder', 'Mensaje del commit…');
    expect(message).toHaveValue('');
    expect(message).toHaveAttribute('rows', '3');
    expect(screen.getByRole('button', { name: 'Commit (0)' })).toBeDisabled();
    expect(screen.getByText('Selecciona un archivo para ver su diff.')).toBeVisible();
  });

  it('draws the bulk bar, groups, badges, active row and conflict buttons', () => {
    draw({
      items: [item('/wc/a b.php', 'modified'), item('/wc/c#1.txt', 'conflicted'), item('/wc/n.txt', 'unversioned')],
      selected: ['/wc/c#1.txt'],
      active: '/wc/a b.php',
      busy: true,
    });
    const revert = screen.getByRole('button', { name: 'Revert (1)' });
    const bulk = within(revert.parentElement!).getAllByRole('button');
    expect(bulk.map((b) => b.textContent)).toEqual(['Revert (1)', 'Add', 'Lock', 'Unlock']);
    for (const button of bulk) expect(button).toBeDisabled();

    const master = rowShowing('Seleccionar todo (3)');
    expect(master).toHaveAttribute('aria-posinset', '1');
    expect(master).toHaveAttribute('aria-setsize', '6');
    expect(within(master).getByRole('checkbox')).not.toBeChecked();
    expect(screen.getByText('Sin versionar (?) (1)')).toBeVisible();
    expect(screen.getByText('Versionados (ya en SVN) (2)')).toBeVisible();

    const active = screen.getByRole('listitem', { name: '/wc/a b.php' });
    expect(active).toHaveClass('active');
    expect(active).toHaveAttribute('title', '/wc/a b.php');
    expect(active).toHaveAttribute('aria-posinset', '5');
    expect(active).toHaveAttribute('aria-setsize', '6');
    expect(within(active).getByRole('checkbox')).not.toBeChecked();
    expect(within(active).getByText('M')).toHaveAttribute('title', 'modified');
    expect(within(active).getByText('/wc/a b.php')).toBeVisible();
    expect(within(active).getByRole('button', { name: 'Propiedades' })).toBeVisible();
    expect(within(active).queryByRole('button', { name: 'Mío' })).toBeNull();

    const conflicted = screen.getByRole('listitem', { name: '/wc/c#1.txt' });
    const resolve = within(conflicted).getAllByRole('button').filter((b) => b.textContent !== '');
    expect(resolve.map((b) => [b.textContent, b.getAttribute('title')])).toEqual([
      ['Mío', 'Quedarme con mi versión'],
      ['Servidor', 'Quedarme con la del servidor'],
      ['Resuelto', 'Marcar como resuelto (ya edité el archivo a mano)'],
    ]);
    expect(screen.getAllByRole('button', { name: 'Mío' })).toHaveLength(1);
    expect(within(conflicted).getByRole('checkbox')).toBeChecked();
    expect(within(conflicted).getByText('C')).toHaveAttribute('title', 'conflicted');
  });

  it('a tree or property conflict is a conflicted row with its buttons and says its kind', () => {
    const onResolve = vi.fn();
    draw({
      items: [{ ...item('/wc/README.txt', 'conflicted'), conflicts: ['tree'] }, { ...item('/wc/g.txt', 'conflicted'), conflicts: ['properties'] }],
      onResolve,
    });
    const tree = screen.getByRole('listitem', { name: '/wc/README.txt' });
    expect(within(tree).getByText('C')).toHaveAttribute('title', 'Conflicto de árbol');
    fireEvent.click(within(tree).getByRole('button', { name: 'Resuelto' }));
    expect(onResolve).toHaveBeenCalledWith('/wc/README.txt', 'working');
    const props = screen.getByRole('listitem', { name: '/wc/g.txt' });
    expect(within(props).getByText('C')).toHaveAttribute('title', 'Conflicto de propiedades');
    expect(within(props).getByRole('button', { name: 'Mío' })).toBeVisible();
  });

  it('Revert asks first: Cancel or a click beside the box keeps everything, Revert reverts', () => {
    const onRevert = vi.fn();
    draw({
      items: [item('/wc/a', 'modified'), item('/wc/b', 'added'), item('/wc/n', 'unversioned')],
      selected: ['/wc/a', '/wc/b', '/wc/n'],
      onRevert,
    });
    const ask = () => fireEvent.click(screen.getByRole('button', { name: 'Revert (3)' }));
    ask();
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Se descartarán los cambios locales de 2 rutas. Esto no se puede deshacer.')).toBeVisible();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    ask();
    fireEvent.click(document.querySelector('.modal-overlay')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onRevert).not.toHaveBeenCalled();
    ask();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Revert' }));
    expect(onRevert).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('offers the external tool only when given it, and never without texts', () => {
    const base = { active: '/wc/a.php', diffBase: 'a', diffLocal: 'b' };
    const tool = () => screen.queryByRole('button', { name: 'Abrir en herramienta externa' });
    draw({ ...base, onOpenExternal: noop });
    expect(tool()).toBeVisible();
    cleanup();
    draw({ ...base });
    expect(tool()).toBeNull();
    cleanup();
    draw({ ...base, onOpenExternal: noop, diffBase: '', diffLocal: '' });
    expect(tool()).toBeNull();
    expect(screen.getByText('Sin contenido de texto (¿archivo binario?).')).toBeVisible();
  });

  it('with 20,000 changes draws only the rows in view, the rest kept as room below them', () => {
    measureBoxesAs(1000);
    const many = Array.from({ length: 20000 }, (_, n) => item(`/wc/vendor/lib/paquete-${n}/archivo-${n}.php`, 'modified'));
    draw({ items: many, selected: [many[1].path] });
    const rows = screen.getAllByRole('listitem');
    const drawn = rows.length;
    expect(drawn).toBeGreaterThan(20);
    expect(drawn).toBeLessThan(80);
    expect(screen.getByText('Seleccionar todo (20000)')).toBeVisible();
    expect(screen.getByRole('listitem', { name: '/wc/vendor/lib/paquete-0/archivo-0.php' })).toBeVisible();
    expect(screen.queryByText(/archivo-19999\.php/)).toBeNull();
    const below = Number(/^(\d+)px$/.exec(screen.getByRole('list').style.getPropertyValue('--rows-below'))?.[1]);
    expect(below).toBe(26 + 34 + 20000 * 24 - (26 + 34 + (drawn - 2) * 24));
    // The second item row is the one ticked.
    const second = rows.find((row) => row.getAttribute('aria-posinset') === '4')!;
    expect(second).toHaveAttribute('aria-setsize', '20002');
    expect(within(second).getByRole('checkbox')).toBeChecked();
    expect(second).toHaveAttribute('title', many[1].path);
  });

  it('draws file names as text', () => {
    draw({ items: [item('/wc/<img src=x onerror=alert(1)>.txt', 'unversioned')] });
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByText('/wc/<img src=x onerror=alert(1)>.txt')).toBeVisible();
  });
});
