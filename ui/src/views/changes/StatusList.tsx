// The status list: group rows with tri-state check boxes, then item rows with badge, path, the
// properties button and, on conflicted rows, the three ways to resolve. Only the rows in view are
// drawn (WindowedList); the rows are made once per status answer and each row redraws only when
// its own check, active mark or position changes, so a tick or a keystroke in the commit box does
// not redraw the list.
import { memo, useLayoutEffect, useMemo, useRef, type MouseEvent } from 'react';
import type { ResolveChoice, StatusItem } from '../../bridge/types';
import { SlidersIcon } from '../../components/icons';
import { WindowedList } from '../../components/windowed/WindowedList';
import { selectionSet } from '../../app/selectionSet';
import { badgeOf, badgeTitle, groupChecks, groupLabel, statusListModel, type GroupCheck, type GroupRow } from './changesModel';

export interface StatusListProps {
  items: StatusItem[];
  selected: string[];
  active: string | null;
  onToggle(path: string): void;
  onToggleMany(paths: string[], on: boolean): void;
  onSelectActive(path: string): void;
  onResolve(path: string, choice: ResolveChoice): void;
  onProps(path: string): void;
}

// What a row may do; the same object for the list's whole life, so rows need not redraw for it.
interface RowActions {
  toggle(path: string): void;
  toggleGroup(row: GroupRow): void;
  select(path: string): void;
  resolve(path: string, choice: ResolveChoice): void;
  props(path: string): void;
}

const RESOLVE_BUTTONS: ReadonlyArray<readonly [string, string, ResolveChoice]> = [
  ['Mío', 'Quedarme con mi versión', 'mine-full'],
  ['Servidor', 'Quedarme con la del servidor', 'theirs-full'],
  ['Resuelto', 'Marcar como resuelto (ya edité el archivo a mano)', 'working'],
];

// Clicks on a row's controls are not clicks on the row.
const keepFromRow = (event: MouseEvent) => event.stopPropagation();

interface Position {
  index: number;
  count: number;
}

const GroupItem = memo(function GroupItem({ row, check, actions, index, count }: { row: GroupRow; check: GroupCheck; actions: RowActions } & Position) {
  return (
    <li className={row.master ? 'status-group master' : 'status-group'} aria-posinset={index + 1} aria-setsize={count}>
      <input
        type="checkbox"
        checked={check === 'all'}
        ref={(box) => {
          if (box) box.indeterminate = check === 'some';
        }}
        onChange={() => actions.toggleGroup(row)}
      />
      <span className="group-label">{groupLabel(row)}</span>
    </li>
  );
});

const ItemRow = memo(function ItemRow({ item, checked, active, actions, index, count }: { item: StatusItem; checked: boolean; active: boolean; actions: RowActions } & Position) {
  const { path, status } = item;
  const badge = badgeOf(status);
  return (
    <li className={active ? 'active' : undefined} title={path} aria-posinset={index + 1} aria-setsize={count} onClick={() => actions.select(path)}>
      <input type="checkbox" checked={checked} onClick={keepFromRow} onChange={() => actions.toggle(path)} />
      <span className={`badge ${badge.colorClass}`} title={badgeTitle(item)}>
        {badge.letter}
      </span>
      {/* Cut at its start when too long, so the file name stays in sight (see .cut-start). */}
      <span className="path cut-start">
        <span>{path}</span>
      </span>
      <button
        className="row-props"
        title="Propiedades"
        onClick={(event) => {
          event.stopPropagation();
          actions.props(path);
        }}
      >
        <SlidersIcon />
      </button>
      {status === 'conflicted' && (
        <div className="resolve" onClick={keepFromRow}>
          {RESOLVE_BUTTONS.map(([text, tip, choice]) => (
            <button key={choice} title={tip} onClick={() => actions.resolve(path, choice)}>
              {text}
            </button>
          ))}
        </div>
      )}
    </li>
  );
});

export function StatusList(props: StatusListProps) {
  const { items, selected, active } = props;
  const model = useMemo(() => statusListModel(items), [items]);
  const chosen = selectionSet(selected);
  const checks = useMemo(() => groupChecks(model, selected), [model, selected]);
  // What the rows' handlers read: the latest handlers and the group checks as drawn.
  const latest = useRef({ props, checks });
  useLayoutEffect(() => {
    latest.current = { props, checks };
  });
  const actions = useMemo<RowActions>(
    () => ({
      toggle: (path) => latest.current.props.onToggle(path),
      // The group's check as drawn decides (groupToggle's rule without a second pass).
      toggleGroup(row) {
        latest.current.props.onToggleMany(row.paths, latest.current.checks.get(row) !== 'all');
      },
      select: (path) => latest.current.props.onSelectActive(path),
      resolve: (path, choice) => latest.current.props.onResolve(path, choice),
      props: (path) => latest.current.props.onProps(path),
    }),
    [],
  );
  const count = model.rows.length;

  const renderRow = (index: number) => {
    const row = model.rows[index];
    if (row.kind === 'group') {
      return <GroupItem key={`group:${row.name}`} row={row} check={checks.get(row) ?? 'none'} actions={actions} index={index} count={count} />;
    }
    const { path } = row.item;
    return (
      <ItemRow key={path} item={row.item} checked={chosen.has(path)} active={path === active} actions={actions} index={index} count={count} />
    );
  };
  return <WindowedList className="status-list" layout={model.layout} renderRow={renderRow} />;
}
