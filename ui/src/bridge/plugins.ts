// The shell's own commands the page calls, and the pickers built on its native dialogs.
import type { Channel } from './channel';
import { invoke } from './invoke';

export interface UpdateCheckAnswer {
  rid: number;
  version: string;
  body?: string | null;
  currentVersion?: string;
  date?: string | null;
  rawJson?: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export const dialogOpen = (directory: boolean) =>
  invoke<unknown>('plugin:dialog|open', { options: { directory, multiple: false } });
export const dialogSave = (defaultPath: string) => invoke<unknown>('plugin:dialog|save', { options: { defaultPath } });
export const appVersion = () => invoke<string>('plugin:app|version', {});
export const openUrl = (url: string) => invoke<unknown>('plugin:opener|open_url', { url });
export const updaterCheck = () => invoke<UpdateCheckAnswer | null>('plugin:updater|check', {});
export const updaterDownloadAndInstall = (onEvent: Channel<DownloadEvent>, rid: number) =>
  invoke<unknown>('plugin:updater|download_and_install', { onEvent, rid });
export const processRestart = () => invoke<unknown>('plugin:process|restart', {});

const pathOrNull = (answer: unknown): string | null => (typeof answer === 'string' ? answer : null);

export const pickFolder = async (): Promise<string | null> => pathOrNull(await dialogOpen(true));
export const pickFile = async (): Promise<string | null> => pathOrNull(await dialogOpen(false));
export const pickSaveFile = async (defaultPath: string): Promise<string | null> =>
  pathOrNull(await dialogSave(defaultPath));
