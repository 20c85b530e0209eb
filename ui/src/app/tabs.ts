// The main view's tabs and its keyboard shortcuts (F5 or Ctrl+R refreshes, Ctrl+1…5 picks a tab;
// the WordPress tab only for a repository on WordPress.org), and the WordPress tab's busy flag.
import type { MainCell } from './mainState';

export type TabKey = 'changes' | 'log' | 'repo' | 'branches' | 'wordpress';
export const TAB_KEYS: readonly TabKey[] = ['changes', 'log', 'repo', 'branches', 'wordpress'];

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  preventDefault(): void;
}

export interface TabsState {
  activeTab: TabKey;
  wpBusy: boolean;
}

export const FIRST_TAB: TabsState = { activeTab: 'changes', wpBusy: false };

export interface TabsLinks {
  refresh(): void;
  loadHistory(): Promise<void>;
}

export function createTabs({ get, set }: MainCell, links: TabsLinks) {
  function selectTab(tab: TabKey): void {
    set({ activeTab: tab });
    if (tab === 'log') void links.loadHistory();
  }

  function handleKey(event: KeyPress): void {
    const mod = event.ctrlKey || event.metaKey;
    if (event.key === 'F5' || (mod && event.key === 'r')) {
      event.preventDefault();
      links.refresh();
      return;
    }
    if (mod && ['1', '2', '3', '4', '5'].includes(event.key)) {
      event.preventDefault();
      const tab = TAB_KEYS[Number(event.key) - 1];
      if (tab !== 'wordpress' || get().isWordPressRepo) selectTab(tab);
    }
  }

  return {
    selectTab,
    handleKey,
    // A release that ends has committed under the working copy: its counts are read again.
    setWpBusy(flag: boolean): void {
      set({ wpBusy: flag });
      if (!flag) links.refresh();
    },
  };
}
