// The Changes tab: bulk bar, status list and commit box on the left; the clicked file's diff on
// the right. Everything it shows is the main view's state; it calls back with the handlers below.
import { useState } from 'react';
import type { ResolveChoice, StatusItem } from '../../bridge/types';
import { FileDiffView } from '../../components/diff/FileDiffView';
import { revertedCount } from './changesModel';
import { CommitBox } from './CommitBox';
import { RevertConfirm } from './RevertConfirm';
import { StatusList } from './StatusList';

export interface ChangesViewProps {
  items: StatusItem[];
  selected: string[];
  active: string | null;
  busy: boolean;
  diffBase: string;
  diffLocal: string;
  diffNotice?: string | null;
  diffNote?: string | null;
  diffLoading: boolean;
  onToggle(path: string): void;
  onToggleMany(paths: string[], on: boolean): void;
  onSelectActive(path: string): void;
  onResolve(path: string, choice: ResolveChoice): void;
  onProps(path: string): void;
  onRevert(): void;
  onAdd(): void;
  onLock(): void;
  onUnlock(): void;
  onCommit(message: string, committed: (done: boolean) => void): void;
  // Given only while an external tool is set and a path is active.
  onOpenExternal?: () => void;
}

export function ChangesView(props: ChangesViewProps) {
  const { items, selected, active, busy } = props;
  const count = selected.length;
  // The revert button only asks; the revert runs once the question is answered with "Revert".
  const [askingRevert, setAskingRevert] = useState(false);
  return (
    <div className="split">
      <div className="left">
        {count > 0 && (
          <div className="bulk-actions">
            <button disabled={busy} onClick={() => setAskingRevert(true)}>
              Revert ({count})
            </button>
            <button disabled={busy} onClick={props.onAdd}>
              Add
            </button>
            <button disabled={busy} onClick={props.onLock}>
              Lock
            </button>
            <button disabled={busy} onClick={props.onUnlock}>
              Unlock
            </button>
          </div>
        )}
        {items.length === 0 ? (
          <p className="muted">No hay cambios locales.</p>
        ) : (
          <StatusList
            items={items}
            selected={selected}
            active={active}
            onToggle={props.onToggle}
            onToggleMany={props.onToggleMany}
            onSelectActive={props.onSelectActive}
            onResolve={props.onResolve}
            onProps={props.onProps}
          />
        )}
        <CommitBox selectedCount={count} busy={busy} onCommit={props.onCommit} />
        {askingRevert && (
          <RevertConfirm
            count={revertedCount(items, selected)}
            busy={busy}
            onCancel={() => setAskingRevert(false)}
            onConfirm={() => {
              setAskingRevert(false);
              props.onRevert();
            }}
          />
        )}
      </div>
      <div className="right">
        <FileDiffView
          path={active}
          oldText={props.diffBase}
          newText={props.diffLocal}
          notice={props.diffNotice}
          note={props.diffNote}
          loading={props.diffLoading}
          onOpenExternal={props.onOpenExternal}
        />
      </div>
    </div>
  );
}
