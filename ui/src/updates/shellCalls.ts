// The updater's shell commands as the page sends them, through the command bridge.
import { Channel, processRestart, updaterCheck, updaterDownloadAndInstall, type DownloadEvent } from '../bridge';
import type { UpdaterCalls } from './updateStore';

export const shellUpdaterCalls: UpdaterCalls = {
  check: () => updaterCheck(),
  downloadAndInstall: (rid, onEvent) => {
    try {
      return updaterDownloadAndInstall(new Channel<DownloadEvent>(onEvent), rid);
    } catch (failure) {
      // No shell to register the channel with: a failure like any other.
      return Promise.reject(String(failure));
    }
  },
  restart: () => processRestart(),
};
