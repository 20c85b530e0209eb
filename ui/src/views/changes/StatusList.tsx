// The status list: group rows with tri-state check boxes, then item rows with badge, path, the
// properties button and, on conflicted rows, the three ways to resolve.
import type { MouseEvent } from 'react';
import type { ResolveChoice, StatusItem } from '../../bridge/types';
import { SlidersIcon } from '../../components/icons';
import { badgeOf, groupCheck, groupLabel, groupToggle, statusRows, type GroupRow } from './changesModel';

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

const RESOLVE_BUTTONS: ReadonlyArray<readonly [string, string, ResolveChoice]> = [
  ['Mío', 'Quedarme con mi versión', 'mine-full'],
  ['Servidor', 'Quedarme con la del servidor', 'theirs-full'],
  ['Resuelto', 'Marcar como resuelto (ya edité el archivo a mano)', 'working'],
];

// Clicks on a row's controls are not clicks on the row.
const keepFromRow = (event: MouseEvent) => event.stopPropagation();

function GroupItem({ row, selected, onToggleMany }: { row: GroupRow; selected: string[] } & Pick<StatusListProps, 'onToggleMany'>) {
  const check = groupCheck(row.paths, selected);
  return (
    <li className={row.master ? 'status-group master' : 'status-group'}>
      <input
        type="checkbox"
        checked={check === 'all'}
        ref={(box) => {
          if (box) box.indeterminate = check === 'some';
        }}
        onChange={() => {
          const { paths, on } = groupToggle(row.paths, selected);
          onToggleMany(paths, on);
        }}
      />
      <span className="group-label">{groupLabel(row)}</span>
    </li>
  );
}

export function StatusList(props: StatusListProps) {
  const { items, selected, active } = props;
  const chosen = new Set(selected);
  return (
    <ul className="status-list">
      {statusRows(items).map((row) => {
        if (row.kind === 'group') {
          return <GroupItem key={`group:${row.name}`} row={row} selected={selected} onToggleMany={props.onToggleMany} />;
        }
        const { path, status } = row.item;
        const badge = badgeOf(status);
        return (
          <li key={path} className={path === active ? 'active' : undefined} onClick={() => props.onSelectActive(path)}>
            <input
              type="checkbox"
              checked={chosen.has(path)}
              onClick={keepFromRow}
              onChange={() => props.onToggle(path)}
            />
            <span className={`badge ${badge.colorClass}`} title={status}>
              {badge.letter}
            </span>
            <span className="path">{path}</span>
            <button
              className="row-props"
              title="Propiedades"
              onClick={(event) => {
                event.stopPropagation();
                props.onProps(path);
              }}
            >
              <SlidersIcon />
            </button>
            {status === 'conflicted' && (
              <div className="resolve" onClick={keepFromRow}>
                {RESOLVE_BUTTONS.map(([text, tip, choice]) => (
                  <button key={choice} title={tip} onClick={() => props.onResolve(path, choice)}>
                    {text}
                  </button>
                ))}
              </div>
            )}
          </li>
        );
      })}
    </ul>
  );
}
