// The file dialog's state: the chosen tab and what each tab loaded. Every tab choice loads again;
// only the load of the tab still chosen in a dialog still open is applied.
import { svn_blame, svn_cat, svn_log } from '../../bridge/commands';
import { errorText } from '../../bridge/ipc';
import type { BlameLine, LogEntry, ShownFile } from '../../bridge/types';
import { NO_TEXT_CONTENT } from '../../app/diffSides';
import { Observable, type Lifecycle } from '../../app/observable';

export type FileTab = 'content' | 'blame' | 'log';

export interface FileDialogState {
  tab: FileTab;
  content: string;
  // Shown in the content's place when the file is no text (binary) or too large to show.
  contentNotice: string | null;
  blame: BlameLine[];
  log: LogEntry[];
  loading: boolean;
  error: string | null;
}

export interface FileCommands {
  cat(target: string): Promise<ShownFile>;
  blame(target: string): Promise<BlameLine[]>;
  log(path: string, limit: number): Promise<LogEntry[]>;
}

const realCommands: FileCommands = {
  cat: (target) => svn_cat(target, undefined, true),
  blame: svn_blame,
  log: svn_log,
};

// A binary file shows the notice the Changes diff shows, never its bytes as text; a file too large
// to show carries its own notice.
function shownContent(shown: ShownFile): Pick<FileDialogState, 'content' | 'contentNotice'> {
  if (shown.kind === 'binary') return { content: '', contentNotice: NO_TEXT_CONTENT };
  if (shown.kind === 'too_large') return { content: '', contentNotice: shown.text };
  return { content: shown.text, contentNotice: null };
}

export class FileDialogModel extends Observable<FileDialogState> implements Lifecycle {
  private request = 0;
  private live = false;

  constructor(readonly url: string, private readonly commands: FileCommands = realCommands) {
    super({ tab: 'content', content: '', contentNotice: null, blame: [], log: [], loading: false, error: null });
  }

  start(): void {
    this.live = true;
    void this.load(this.state.tab);
  }

  dispose(): void {
    this.live = false;
    this.request++;
  }

  choose(tab: FileTab): void {
    if (tab === this.state.tab) return;
    this.set({ tab });
    void this.load(tab);
  }

  private async load(tab: FileTab): Promise<void> {
    const request = ++this.request;
    const current = () => this.live && request === this.request;
    this.set({ loading: true, error: null });
    try {
      if (tab === 'content') {
        const shown = await this.commands.cat(this.url);
        if (current()) this.set(shownContent(shown));
      } else if (tab === 'blame') {
        const blame = await this.commands.blame(this.url);
        if (current()) this.set({ blame });
      } else {
        const log = await this.commands.log(this.url, 50);
        if (current()) this.set({ log });
      }
    } catch (failure) {
      if (current()) this.set({ error: errorText(failure) });
    } finally {
      if (current()) this.set({ loading: false });
    }
  }
}
