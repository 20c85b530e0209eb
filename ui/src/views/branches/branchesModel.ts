// The Branches tab's own state: the fields of its three cards, the branch names under the
// repository's "branches" folder and the merge preview. The operations themselves belong to the
// main view; this model only decides what they are given and when they may start.
import { svn_list } from '../../bridge/commands';
import type { ListEntry } from '../../bridge/types';
import { Observable, type Lifecycle } from '../../app/observable';

export interface BranchesState {
  copySource: string;
  copyDestination: string;
  copyMessage: string;
  switchUrl: string;
  mergeSource: string;
  mergeRevisions: string;
  previewResult: string | null;
  previewRunning: boolean;
  branchNames: string[];
}

export interface BranchOperations {
  createBranch(source: string, destination: string, message: string): Promise<void>;
  switchTo(url: string): Promise<void>;
  mergePreview(source: string, revisions: string): Promise<string>;
  merge(source: string, revisions: string): Promise<void>;
}

export type ListCommand = (target: string) => Promise<ListEntry[]>;

export interface PickerOption {
  label: string;
  value: string;
}

const filled = (text: string) => text.trim() !== '';

export const branchesUrl = (root: string) => `${root}/branches`;

export const destinationPlaceholder = (root: string) => `${root}/branches/mi-rama`;

// The entries of a branch picker: the empty first entry, trunk when the root is known, then each
// branch folder in the listing's order.
export function pickerOptions(root: string, branchNames: readonly string[]): PickerOption[] {
  return [
    { label: '— elegir rama —', value: '' },
    ...(root !== '' ? [{ label: 'trunk', value: `${root}/trunk` }] : []),
    ...branchNames.map((name) => ({ label: name, value: `${root}/branches/${name}` })),
  ];
}

// What the preview box shows: the answer trimmed, or "(sin cambios)" when nothing is left.
export function previewText(result: string): string {
  const trimmed = result.trim();
  return trimmed === '' ? '(sin cambios)' : trimmed;
}

export class BranchesModel extends Observable<BranchesState> implements Lifecycle {
  private live = false;
  private listRequest = 0;
  private previewRequest = 0;
  private root: string;

  constructor(
    currentUrl: string,
    root: string,
    private readonly ops: BranchOperations,
    private readonly list: ListCommand = svn_list,
  ) {
    super({
      copySource: currentUrl,
      copyDestination: root !== '' ? `${root}/branches/` : '',
      copyMessage: '',
      switchUrl: currentUrl,
      mergeSource: currentUrl,
      mergeRevisions: '',
      previewResult: null,
      previewRunning: false,
      branchNames: [],
    });
    this.root = root;
  }

  start(): void {
    this.live = true;
    // A preview dropped by an earlier dispose no longer runs.
    if (this.state.previewRunning) this.set({ previewRunning: false });
    void this.loadBranches();
  }

  dispose(): void {
    this.live = false;
    this.listRequest++;
    this.previewRequest++;
  }

  // A new root lists its branches again; the fields keep what they hold.
  setRoot(root: string): void {
    if (root === this.root) return;
    this.root = root;
    void this.loadBranches();
  }

  edit(field: keyof Pick<BranchesState, 'copySource' | 'copyDestination' | 'copyMessage' | 'switchUrl' | 'mergeSource' | 'mergeRevisions'>, text: string): void {
    this.set({ [field]: text } as Partial<BranchesState>);
  }

  canCreate(busy: boolean): boolean {
    const s = this.state;
    return !busy && filled(s.copySource) && filled(s.copyDestination) && filled(s.copyMessage);
  }
  canSwitch = (busy: boolean): boolean => !busy && filled(this.state.switchUrl);
  canPreview = (busy: boolean): boolean => !busy && !this.state.previewRunning && filled(this.state.mergeSource);
  canMerge = (busy: boolean): boolean => !busy && filled(this.state.mergeSource);

  create(): Promise<void> {
    const s = this.state;
    return this.ops.createBranch(s.copySource.trim(), s.copyDestination.trim(), s.copyMessage.trim());
  }

  switchTo(): Promise<void> {
    return this.ops.switchTo(this.state.switchUrl.trim());
  }

  merge(): Promise<void> {
    return this.ops.merge(this.state.mergeSource.trim(), this.state.mergeRevisions.trim());
  }

  async preview(): Promise<void> {
    if (this.state.previewRunning) return;
    const request = ++this.previewRequest;
    this.set({ previewRunning: true });
    try {
      const result = await this.ops.mergePreview(this.state.mergeSource.trim(), this.state.mergeRevisions.trim());
      if (this.live && request === this.previewRequest) this.set({ previewResult: result });
    } finally {
      if (this.live && request === this.previewRequest) this.set({ previewRunning: false });
    }
  }

  private async loadBranches(): Promise<void> {
    const request = ++this.listRequest;
    if (this.root === '') {
      if (this.live) this.set({ branchNames: [] });
      return;
    }
    let names: string[] = [];
    try {
      const entries = await this.list(branchesUrl(this.root));
      names = entries.filter((entry) => entry.kind === 'dir').map((entry) => entry.name);
    } catch {
      // No branches folder, or no access: no picker, and nothing to report.
    }
    if (this.live && request === this.listRequest) this.set({ branchNames: names });
  }
}
