// The updater's shell commands as the page sends them.
import { invokeShell, openChannel } from './localIpc';
import type { UpdaterCalls } from './updateStore';

export const shellUpdaterCalls: UpdaterCalls = {
  check: () => invokeShell('plugin:updater|check', {}),
  downloadAndInstall: (rid, onEvent) =>
    new Promise((resolve, reject) => {
      const onEventChannel = openChannel(onEvent);
      invokeShell('plugin:updater|download_and_install', { onEvent: onEventChannel, rid }).then(resolve, reject);
    }),
  restart: () => invokeShell('plugin:process|restart', {}),
};
