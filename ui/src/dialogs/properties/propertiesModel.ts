// The properties dialog's state and handlers for one target path. Changes go straight to the
// commands (not through the main view's action runner); each success re-reads the list and tells
// the main view, which refreshes the working copy.
import type { PropEntry } from '../../bridge/types';
import * as svn from '../../bridge/commands';
import { errorText } from '../../bridge/ipc';
import { createStore } from '../../app/createStore';

export const SUGGESTED_NAMES = [
  'svn:ignore',
  'svn:externals',
  'svn:keywords',
  'svn:eol-style',
  'svn:mime-type',
  'svn:executable',
  'svn:needs-lock',
] as const;

// The text after the last slash or backslash; empty when the path ends in one.
export function lastComponent(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export const dialogTitle = (path: string) => `Propiedades · ${lastComponent(path)}`;

export const hasLineBreak = (value: string) => /[\r\n]/.test(value);

// A text field reports every line break as "\n" whatever the value held.
const asFieldText = (value: string) => value.replace(/\r\n?/g, '\n');

// The value to send when a value field loses the focus, or null when its text is the row's value as
// the field first showed it: a CRLF value read back as LF must not be rewritten.
export function editedValue(entry: PropEntry, fieldText: string): string | null {
  if (fieldText === entry.value || fieldText === asFieldText(entry.value)) return null;
  return fieldText;
}

export const canAdd = (state: Pick<PropertiesState, 'busy' | 'newName'>) => !state.busy && state.newName.trim() !== '';

export interface PropertyCalls {
  list(path: string): Promise<PropEntry[]>;
  set(path: string, name: string, value: string): Promise<unknown>;
  remove(path: string, name: string): Promise<unknown>;
}

export interface PropertiesState {
  properties: PropEntry[];
  loading: boolean;
  error: string | null;
  busy: boolean;
  newName: string;
  newValue: string;
  // Grows with every reading that answered, so the value fields start again from what was read.
  generation: number;
}

export const initialPropertiesState: PropertiesState = {
  properties: [],
  loading: false,
  error: null,
  busy: false,
  newName: '',
  newValue: '',
  generation: 0,
};

export function createPropertiesDialog(path: string, calls: PropertyCalls, onChanged: () => void) {
  const store = createStore(initialPropertiesState);
  const { setState: set } = store;
  let readRequest = 0;
  let running = 0;

  async function readList(): Promise<void> {
    const request = ++readRequest;
    set({ loading: true, error: null });
    try {
      const properties = await calls.list(path);
      if (request === readRequest) set({ properties, generation: store.getState().generation + 1 });
    } catch (failure) {
      if (request === readRequest) set({ error: errorText(failure) });
    } finally {
      if (request === readRequest) set({ loading: false });
    }
  }

  // Busy stays on while any change runs: a value field may start its own change beside another.
  async function runChange(change: () => Promise<unknown>, onSuccess?: () => void): Promise<void> {
    running++;
    set({ busy: true, error: null });
    try {
      try {
        await change();
      } catch (failure) {
        set({ error: errorText(failure) });
        return;
      }
      onSuccess?.();
      await readList();
      onChanged();
    } finally {
      running--;
      set({ busy: running > 0 });
    }
  }

  return {
    getState: store.getState,
    subscribe: store.subscribe,
    open: () => readList(),

    // A value field lost the focus with `fieldText` in it.
    editValue(entry: PropEntry, fieldText: string): Promise<void> {
      const value = editedValue(entry, fieldText);
      if (value === null) return Promise.resolve();
      return runChange(() => calls.set(path, entry.name, value));
    },
    remove(name: string): Promise<void> {
      if (store.getState().busy) return Promise.resolve();
      return runChange(() => calls.remove(path, name));
    },
    setNewName: (text: string) => set({ newName: text }),
    setNewValue: (text: string) => set({ newValue: text }),
    add(): Promise<void> {
      const state = store.getState();
      if (!canAdd(state)) return Promise.resolve();
      const name = state.newName.trim();
      const value = state.newValue;
      return runChange(
        () => calls.set(path, name, value),
        () => set({ newName: '', newValue: '' }),
      );
    },
  };
}

export type PropertiesDialogModel = ReturnType<typeof createPropertiesDialog>;

export const propertyBridgeCalls: PropertyCalls = {
  list: svn.svn_proplist,
  set: svn.svn_propset,
  remove: svn.svn_propdel,
};
