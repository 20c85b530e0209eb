// Where the update header button and the update dialog are mounted. The update state and its
// views belong to ui/src/updates/; this reads the state without depending on its exact shape.
import { useSyncExternalStore } from 'react';
import { updateStore } from '../updates/updateStore';

export function pendingVersion(state: unknown): string | null {
  if (typeof state !== 'object' || state === null) return null;
  const { checked, pending } = state as { checked?: unknown; pending?: unknown };
  if (checked !== true || typeof pending !== 'object' || pending === null) return null;
  const version = (pending as { version?: unknown }).version;
  return typeof version === 'string' ? version : null;
}

export function UpdateButtonSlot({ onOpen }: { onOpen: () => void }) {
  const state = useSyncExternalStore(updateStore.subscribe, updateStore.getState, updateStore.getState);
  const version = pendingVersion(state);
  if (version === null) return null;
  return (
    <button className="update-btn" onClick={onOpen}>
      Actualizar {version}
    </button>
  );
}

// The update dialog itself comes with ui/src/updates/.
export function UpdateDialogSlot(_props: { onClose: () => void }) {
  return null;
}
