// The Changes tab's pure logic: badges, the grouped rows of the status list, group check boxes and
// the commit button's rule.
import type { ConflictKind, StatusItem } from '../../bridge/types';
import { rowLayout, type RowLayout } from '../../components/windowed/rowWindow';

export interface Badge {
  letter: string;
  colorClass: string;
}

const BADGES: Readonly<Record<string, Badge>> = Object.freeze({
  modified: { letter: 'M', colorClass: 's-mod' },
  added: { letter: 'A', colorClass: 's-add' },
  deleted: { letter: 'D', colorClass: 's-del' },
  replaced: { letter: 'R', colorClass: 's-add' },
  unversioned: { letter: '?', colorClass: 's-unv' },
  missing: { letter: '!', colorClass: 's-del' },
  conflicted: { letter: 'C', colorClass: 's-cfl' },
  normal: { letter: ' ', colorClass: 's-nrm' },
});

export function badgeOf(status: string): Badge {
  if (Object.hasOwn(BADGES, status)) return BADGES[status];
  const first = [...status][0] ?? '';
  return { letter: first.toUpperCase(), colorClass: 's-nrm' };
}

const CONFLICT_KINDS: Readonly<Record<ConflictKind, string>> = Object.freeze({
  text: 'de contenido',
  properties: 'de propiedades',
  tree: 'de árbol',
});

// The badge's tooltip: the status itself, and for a conflicted path the kinds of its conflict
// ("Conflicto de contenido y de propiedades"), since a tree or a property conflict looks like a
// text conflict in the list but is resolved differently.
export function badgeTitle(item: StatusItem): string {
  const kinds = item.status === 'conflicted' ? (item.conflicts ?? []) : [];
  if (kinds.length === 0) return item.status;
  const words = kinds.map((kind) => CONFLICT_KINDS[kind] ?? kind);
  const last = words.pop()!;
  return `Conflicto ${words.length > 0 ? `${words.join(', ')} y ${last}` : last}`;
}

// How many of the selected paths a revert takes the local changes of: every selected versioned
// path (svn leaves an unversioned one as it is).
export function revertedCount(items: readonly StatusItem[], selection: readonly string[]): number {
  const chosen = new Set(selection);
  return items.filter((i) => i.status !== 'unversioned' && chosen.has(i.path)).length;
}

export function revertQuestion(count: number): string {
  const paths = count === 1 ? '1 ruta' : `${count} rutas`;
  return `Se descartarán los cambios locales de ${paths}. Esto no se puede deshacer.`;
}

export type GroupCheck = 'all' | 'some' | 'none';

export interface GroupRow {
  kind: 'group';
  name: string;
  paths: string[];
  master: boolean;
}

export interface ItemRow {
  kind: 'item';
  item: StatusItem;
}

export type StatusRow = GroupRow | ItemRow;

const UNVERSIONED_GROUP = 'Sin versionar (?)';
const VERSIONED_GROUP = 'Versionados (ya en SVN)';

// "Seleccionar todo" over everything, then the unversioned group and the versioned group, each in
// the order of the status answer and present only when it has items. No sorting.
export function statusRows(items: readonly StatusItem[]): StatusRow[] {
  if (items.length === 0) return [];
  const unversioned = items.filter((i) => i.status === 'unversioned');
  const versioned = items.filter((i) => i.status !== 'unversioned');
  const rows: StatusRow[] = [
    { kind: 'group', name: 'Seleccionar todo', paths: items.map((i) => i.path), master: true },
  ];
  const group = (name: string, part: StatusItem[]) => {
    if (part.length === 0) return;
    rows.push({ kind: 'group', name, paths: part.map((i) => i.path), master: false });
    for (const item of part) rows.push({ kind: 'item', item });
  };
  group(UNVERSIONED_GROUP, unversioned);
  group(VERSIONED_GROUP, versioned);
  return rows;
}

export const groupLabel = (row: GroupRow) => `${row.name} (${row.paths.length})`;

export function groupCheck(paths: readonly string[], selection: readonly string[]): GroupCheck {
  const chosen = new Set(selection);
  const on = paths.filter((p) => chosen.has(p)).length;
  if (on === 0) return 'none';
  return on === paths.length ? 'all' : 'some';
}

// A group's check box clears the group when all of it is selected and adds all of it otherwise.
export function groupToggle(paths: readonly string[], selection: readonly string[]): { paths: string[]; on: boolean } {
  return { paths: [...paths], on: groupCheck(paths, selection) !== 'all' };
}

// The list as drawn, made once per status answer: its rows, where each row sits, and for every
// listed path whether it is unversioned (which says the groups it belongs to).
export interface StatusListModel {
  rows: StatusRow[];
  layout: RowLayout;
  unversioned: ReadonlyMap<string, boolean>;
}

// Row heights in px, margins included; the status list's rules in app.css give rows these heights.
export const ITEM_ROW_HEIGHT = 24;
export const MASTER_ROW_HEIGHT = 26;
export const GROUP_ROW_HEIGHT = 26 + 8;

const rowHeight = (row: StatusRow) =>
  row.kind === 'item' ? ITEM_ROW_HEIGHT : row.master ? MASTER_ROW_HEIGHT : GROUP_ROW_HEIGHT;

export function statusListModel(items: readonly StatusItem[]): StatusListModel {
  const rows = statusRows(items);
  const unversioned = new Map<string, boolean>();
  for (const { path, status } of items) unversioned.set(path, status === 'unversioned');
  return { rows, layout: rowLayout(rows.length, (i) => rowHeight(rows[i])), unversioned };
}

// The check box of every group row, in the order of the rows: the same answers as groupCheck, in one
// pass over the selection (a tick costs as much as the selection is long, whatever the groups hold).
export function groupChecks(model: StatusListModel, selection: readonly string[]): Map<GroupRow, GroupCheck> {
  let listed = 0;
  let unversioned = 0;
  for (const path of selection) {
    const isUnversioned = model.unversioned.get(path);
    if (isUnversioned === undefined) continue;
    listed++;
    if (isUnversioned) unversioned++;
  }
  const checks = new Map<GroupRow, GroupCheck>();
  for (const row of model.rows) {
    if (row.kind !== 'group') continue;
    const on = row.master ? listed : row.name === UNVERSIONED_GROUP ? unversioned : listed - unversioned;
    checks.set(row, on === 0 ? 'none' : on === row.paths.length ? 'all' : 'some');
  }
  return checks;
}

export function canCommit(selectedCount: number, message: string, busy: boolean): boolean {
  return selectedCount > 0 && message.trim() !== '' && !busy;
}

// The message box once a commit of `sent` has ended: a refused commit gives the message back,
// unless the user has typed something new in the emptied box meanwhile.
export function messageAfterCommit(current: string, sent: string, committed: boolean): string {
  return !committed && current === '' ? sent : current;
}
