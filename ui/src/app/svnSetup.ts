// Whether svn is there: its version once checked, the error of a failed check, and the install
// that the page about the missing svn offers.
import * as svn from '../bridge/commands';
import { errorText } from '../bridge/ipc';
import type { MainCell } from './mainState';

export interface SvnSetupState {
  svnVersion: string | null;
  svnError: string | null;
  installingSvn: boolean;
}

export const SVN_UNCHECKED: SvnSetupState = { svnVersion: null, svnError: null, installingSvn: false };

export function createSvnSetup({ set }: MainCell) {
  return {
    // The start-up check; it waits for nothing else and nothing waits for it.
    check(): void {
      svn.svn_check().then(
        (version) => set({ svnVersion: version }),
        (failure) => set({ svnError: errorText(failure) }),
      );
    },
    async installSvn(): Promise<void> {
      set({ installingSvn: true, svnError: null });
      try {
        try {
          await svn.svn_install();
        } catch (failure) {
          set({ svnError: errorText(failure) });
          return;
        }
        try {
          set({ svnVersion: await svn.svn_check() });
        } catch {
          set({ svnError: 'svn instalado. Reinicia Velmo para que lo detecte.' });
        }
      } finally {
        set({ installingSvn: false });
      }
    },
  };
}
