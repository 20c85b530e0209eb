// The toolbar's, the menu's and the Changes tab's actions on the open working copy; each goes
// through the action runner unless it says otherwise.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import { pickFile, pickSaveFile } from '../bridge/plugins';
import type { ResolveChoice } from '../bridge/types';
import { BannerNote, Refusal, type Action, type createActionRunner, type Outcome } from './actionRunner';
import { conflictReport } from './conflictReport';
import { leftOutExternals } from './leftOutExternals';
import { destinationRefusal } from './destinationCheck';
import type { MainCell } from './mainState';

type Runner = ReturnType<typeof createActionRunner>;

export function createWcActions(
  { get, set }: MainCell,
  { runAction, withWc, busyWhile }: Runner,
  selectedWithStatus: (status: string) => string[],
) {
  // An action whose svn output may report conflicts, or the externals it left out under the stored
  // pair: what it reports reaches the banner once.
  const reportingToBanner =
    (run: () => Promise<string>): Action =>
    async () => {
      const output = await run();
      const notes = [conflictReport(output), leftOutExternals(output)].filter((note) => note !== null);
      return notes.length === 0 ? undefined : new BannerNote(notes.join('\n\n'));
    };

  // The ticked paths as they are when the action is made.
  const selected = () => [...get().selection];

  // Asks for a file with `pick`; null when the picker is cancelled or fails (its failure in the banner).
  async function picked(pick: () => Promise<string | null>): Promise<string | null> {
    try {
      return await pick();
    } catch (failure) {
      set({ bannerText: errorText(failure) });
      return null;
    }
  }

  return {
    update: () => withWc((wc) => reportingToBanner(() => svn.svn_update(wc))),
    cleanup: () => withWc((wc) => () => svn.svn_cleanup(wc)),
    revertSelected: () => withWc(() => {
      const paths = selected();
      return () => svn.svn_revert(paths, false);
    }),
    lockSelected: () => withWc(() => {
      const paths = selected();
      return () => svn.svn_lock(paths);
    }),
    unlockSelected: () => withWc(() => {
      const paths = selected();
      return () => svn.svn_unlock(paths);
    }),
    async addSelected(): Promise<void> {
      if (get().wcPath === null) return;
      const paths = selectedWithStatus('unversioned');
      if (paths.length === 0) {
        set({ bannerText: 'No hay archivos sin versionar seleccionados para añadir.' });
        return;
      }
      await runAction(() => svn.svn_add(paths));
    },
    // `outcome` learns whether the commit went through, so that the box can give a refused
    // message back to the user.
    commit: (message: string, outcome: Outcome | null = null) => withWc(() => {
      const missing = selectedWithStatus('missing');
      const paths = selected();
      return async () => {
        if (missing.length > 0) await svn.svn_delete(missing);
        // Depth "empty": each ticked path goes in alone, never a folder's unticked content. svn
        // still commits an added folder's ticked children, a deleted folder whole and a copy as
        // the copy of its source, since each is listed or done by svn itself.
        return svn.svn_commit(paths, message, 'empty');
      };
    }, outcome),
    resolve: (path: string, choice: ResolveChoice) => withWc(() => () => svn.svn_resolve([path], choice)),
    // A destination that ends in "/" or already exists is refused before any copy (see
    // destinationCheck.ts); the refusal reaches the banner like any failed action.
    createBranch: (source: string, destination: string, message: string) =>
      withWc(() => async () => {
        const refusal = await destinationRefusal(destination, svn.svn_info);
        if (refusal !== null) throw new Refusal(refusal);
        return svn.svn_copy(source, destination, message);
      }),
    switchTo: (url: string) => withWc((wc) => reportingToBanner(() => svn.svn_switch(url, wc))),
    merge: (source: string, revisions: string) =>
      withWc((wc) => reportingToBanner(() => svn.svn_merge(source, wc, revisions, false))),
    // The merge's dry run: its output, or the failure's text, with no busy, banner or refresh.
    async mergePreview(source: string, revisions: string): Promise<string> {
      const wc = get().wcPath;
      if (wc === null) return '';
      try {
        return await svn.svn_merge(source, wc, revisions, true);
      } catch (failure) {
        return errorText(failure);
      }
    },
    async applyPatch(): Promise<void> {
      if (get().wcPath === null) return;
      const file = await picked(pickFile);
      if (file === null) return;
      await withWc((wc) => () => svn.svn_apply_patch(file, wc));
    },
    // Writes the working copy's changes to a file; nothing changes on disk, so no refresh.
    async createPatch(): Promise<void> {
      const wc = get().wcPath;
      if (wc === null) return;
      const file = await picked(() => pickSaveFile('cambios.patch'));
      if (file === null) return;
      await busyWhile(async () => {
        await svn.svn_create_patch(wc, file);
        set({ bannerText: `Patch guardado en ${file}` });
      });
    },
  };
}
