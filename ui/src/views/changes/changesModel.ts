// The Changes tab's pure logic: badges, the grouped rows of the status list, group check boxes and
// the commit button's rule.
import type { StatusItem } from '../../bridge/types';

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
  group('Sin versionar (?)', unversioned);
  group('Versionados (ya en SVN)', versioned);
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

export function canCommit(selectedCount: number, message: string, busy: boolean): boolean {
  return selectedCount > 0 && message.trim() !== '' && !busy;
}
