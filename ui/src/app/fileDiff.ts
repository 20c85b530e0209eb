// The file diff of the clicked row in the Changes tab: the base text against the text on disk,
// and the external tool that can open the same file.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { fileDiffSides } from './diffSides';
import type { MainCell } from './mainState';
import type { Settings } from './settings';

export interface FileDiffState {
  activePath: string | null;
  diffBase: string;
  diffLocal: string;
  // In the diff's place when a side cannot be shown as text; the header's note on an encoding.
  diffNotice: string | null;
  diffNote: string | null;
  diffLoading: boolean;
}

const NO_DIFF = { diffBase: '', diffLocal: '', diffNotice: null, diffNote: null } as const;

export const NO_FILE_DIFF: FileDiffState = { activePath: null, ...NO_DIFF, diffLoading: false };

// Whether the diff view offers "Abrir en herramienta externa" (onOpenExternal is given).
export function canOpenExternal(state: { settings: Settings; activePath: string | null }): boolean {
  return Boolean(state.settings.externalTool) && state.activePath !== null;
}

export function createFileDiff({ get, set }: MainCell) {
  // Latest request; older answers are dropped.
  let request = 0;
  return {
    // Drops the shown diff and any answer still on its way; the caller sets the patch with its own.
    drop(): FileDiffState {
      request++;
      return NO_FILE_DIFF;
    },
    // File diff of a clicked row: base text and text on disk. A failed read is a side that does
    // not exist (no base, no file) and stays empty; a binary or too large side puts a notice in the
    // diff's place instead (see fileDiffSides).
    async selectActive(path: string): Promise<void> {
      const mine = ++request;
      set({ activePath: path, diffLoading: true, ...NO_DIFF });
      const [base, local] = await Promise.allSettled([svn.svn_cat(path, undefined, true), svn.read_file(path, true)]);
      if (mine !== request) return;
      const sides = fileDiffSides(
        base.status === 'fulfilled' ? base.value : null,
        local.status === 'fulfilled' ? local.value : null,
      );
      set({
        diffBase: sides.oldText,
        diffLocal: sides.newText,
        diffNotice: sides.notice,
        diffNote: sides.note,
        diffLoading: false,
      });
    },
    async openExternal(): Promise<void> {
      const state = get();
      const path = state.activePath;
      if (path === null || !canOpenExternal(state)) return;
      try {
        await svn.open_in_tool(state.settings.externalTool, path);
      } catch (failure) {
        set({ bannerText: errorText(failure) });
      }
    },
  };
}
