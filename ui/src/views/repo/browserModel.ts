// The repository browser's state: the directory shown, its listing and the open file. Only the
// answer of the latest listing of a live browser is applied.
import { svn_list } from '../../bridge/commands';
import { errorText } from '../../bridge/ipc';
import type { ListEntry } from '../../bridge/types';
import { Observable, type Lifecycle } from '../../app/observable';
import { childUrl, startUrl } from './repoModel';

export interface BrowserState {
  root: string;
  currentUrl: string;
  entries: ListEntry[];
  listing: boolean;
  listingError: string | null;
  openFile: string | null;
}

export type ListCommand = (target: string) => Promise<ListEntry[]>;

export class BrowserModel extends Observable<BrowserState> implements Lifecycle {
  private request = 0;
  private live = false;

  constructor(root: string, url: string | null, private readonly list: ListCommand = svn_list) {
    super({ root, currentUrl: startUrl(root, url), entries: [], listing: false, listingError: null, openFile: null });
  }

  start(): void {
    this.live = true;
    void this.load();
  }

  dispose(): void {
    this.live = false;
    this.request++;
  }

  // Another working copy opened while the browser stays shown: the current URL is kept.
  setRoot(root: string): void {
    if (root !== this.state.root) this.set({ root });
  }

  navigate(url: string): void {
    if (url === this.state.currentUrl) return;
    this.set({ currentUrl: url });
    void this.load();
  }

  openEntry(entry: ListEntry): void {
    const url = childUrl(this.state.currentUrl, entry.name);
    if (entry.kind === 'dir') this.navigate(url);
    else this.set({ openFile: url });
  }

  closeFile = (): void => this.set({ openFile: null });
  clearError = (): void => this.set({ listingError: null });

  private async load(): Promise<void> {
    const request = ++this.request;
    const current = () => this.live && request === this.request;
    this.set({ listing: true, listingError: null });
    try {
      const entries = await this.list(this.state.currentUrl);
      if (current()) this.set({ entries });
    } catch (failure) {
      if (current()) this.set({ listingError: errorText(failure) });
    } finally {
      if (current()) this.set({ listing: false });
    }
  }
}
